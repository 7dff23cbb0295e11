#pragma once

// Where the program's widgets are inside its window. The window keeps its first size (750 by
// 550; the soak never resizes it), so every widget's place is a fixed offset from the window's
// inside corner, measured once from a screenshot of that size. The key tags are the exception:
// their widths follow their names, so their remove buttons are found on the screen, by the
// tags' colour against the key frame's; and the right column's lower half (focus settings and
// controls) moves down under the notice the profiles panel shows after a failed load, and scrolls:
// its widgets are placed from the bar of its "FOCUS & TIMING" title, found on the screen.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "soak_desktop.hpp"

namespace dravolin::soak {

struct Point {
    int x;
    int y;
};

class ProgramLayout {
  public:
    ProgramLayout(const SoakDesktop& desktop, Window window);
    // The program started again: its new window, with the same widgets.
    void follow(Window window) { _window = window; }

    static constexpr int WIDTH = 750;
    static constexpr int HEIGHT = 550;
    // At most this many one-letter tags stay on the first row of the key frame.
    static constexpr int KEYS_ON_ONE_ROW = 5;
    // Whether tags of these names and mark texts (" · every 2 s · held") stay on the first row,
    // where the offsets below the key frame were measured: a generous guess from the name's
    // length in capitals and the marks' in small letters.
    static bool tags_fit_one_row(const std::vector<std::pair<std::string, std::string>>& tags);

    // Hotkey slot buttons and their enabled check boxes, by type name ("toggle", "hold",
    // "focus_hold", "right_click_hold"); the toggle slot has no check box.
    Point slot(std::string_view type) const;
    std::optional<Point> slot_enabled(std::string_view type) const;
    Point key_entry() const { return at(150, 276); }
    Point capture_button() const { return at(336, 276); }
    // The × of every tag shown, left to right, and a spot on each one's name (its editor).
    std::vector<Point> tag_remove_buttons() const;
    std::vector<Point> tag_names() const;
    // The SPEED section's fold button, found by its title's bar at the left column's foot; and,
    // once unfolded, the mean delay's field, when it is in view.
    std::optional<Point> speed_fold() const;
    std::optional<Point> speed_delay() const;
    // Spacebar, left click, right click: below the key frame, which grows a row at a time and
    // is shorter still with no key.
    Point quick_action(int index) const;
    Point profiles_dropdown() const { return at(450, 142); }
    Point save() const { return at(602, 142); }
    Point remove() const { return at(677, 142); }
    Point save_as() const { return at(639, 189); }
    Point target_entry() const { return _below_focus_title(558, 64); }
    Point pause_check_box() const { return _below_focus_title(413, 100); }
    Point start() const { return _below_focus_title(481, 197); }
    Point stop() const { return _below_focus_title(636, 197); }
    // A spot of the bare panel between the hotkey slots and the key list, where a click does
    // nothing (below the quick actions lies the SPEED section's fold button).
    Point blank() const { return at(200, 222); }

    // The right column scrolls while the profiles' notice makes it taller than the window:
    // whether the profiles' widgets are where the offsets say (the column at its top), and
    // whether Start and Stop are in view.
    bool profiles_in_view() const;
    bool controls_in_view() const;
    // Where the mouse wheel scrolls the right column: its scroll bar, or where it would be.
    Point right_column_scroll_bar() const { return at(725, 300); }
    // Whether the coloured buttons are where the offsets say: a window laid out otherwise
    // needs its offsets measured again.
    bool buttons_in_place() const;

  private:
    Point at(int x, int y) const;
    int _tag_rows() const;
    struct Span {
        int left;
        int right;
        int y;
    };
    // Each tag's extent on its row, on the screen.
    std::vector<Span> _tag_spans() const;
    // The top rows of a column's section title bars in view (the bars at `x`), in the window's
    // inside.
    std::vector<int> _title_bars(int x) const;
    std::optional<int> _speed_title() const;
    // The "FOCUS & TIMING" bar's top row: the bar with the "CONTROLS" one a section below it.
    std::optional<int> _focus_title() const;
    // So far right and down from that bar's top, or from its usual place when it is not in view.
    Point _below_focus_title(int x, int down) const;

    const SoakDesktop& _desktop;
    Window _window;
};

}  // namespace dravolin::soak
