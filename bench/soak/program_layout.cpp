#include "program_layout.hpp"

#include <X11/Xlib.h>

#include <algorithm>

namespace dravolin::soak {

namespace {

// The key frame: its first row of tags is centred on this line, each further row is this much
// lower, and its left padding shows the frame's own colour.
constexpr int TAG_ROW_Y = 312;
constexpr int TAG_ROW_STEP = 36;
constexpr int FRAME_LEFT = 34;
constexpr int FRAME_RIGHT = 348;
// From a tag's right edge to the middle of its ×.
constexpr int REMOVE_FROM_RIGHT = 14;
constexpr int QUICK_ACTIONS_Y = 399;
// A tag's padding and ×, a capital of its name, a letter of its marks, and the space between two
// tags, measured on the window: "Q · held" 80 px, "E · every 2 s" 103, "CTRL+B" 81.
constexpr int TAG_BARE = 40;
constexpr int CAPITAL_WIDTH = 9;
constexpr int SMALL_WIDTH = 5;
constexpr int TAG_GAP = 6;
// From a tag's left edge into its name, where a click opens its editor.
constexpr int NAME_FROM_LEFT = 10;
// With no tag the key frame is this much shorter than with one row: the quick actions sit higher.
constexpr int EMPTY_FRAME_SHORTER = 16;
constexpr int QUICK_ACTION_X[] = {46, 141, 235};
// The bars left of the right column's section titles: their column, colour and height; the top
// row of the "PROFILES" one, of "FOCUS & TIMING" with no notice, and from there to "CONTROLS".
constexpr int TITLE_BAR_X = 406;
constexpr unsigned long TITLE_BAR_COLOUR = 0xd4a017;
constexpr int TITLE_BAR_HEIGHT = 20;
constexpr int PROFILES_BAR_Y = 96;
constexpr int FOCUS_BAR_Y = 265;
constexpr int FOCUS_TO_CONTROLS = 148;
// The left column's title bars, and from its SPEED bar's top to the middle of the mean delay's
// field once unfolded; its fold button reaches across the section's right part.
constexpr int LEFT_TITLE_BAR_X = 39;
constexpr int SPEED_FOLD_X = 300;
constexpr int SPEED_DELAY_X = 135;
constexpr int SPEED_DELAY_BELOW_TITLE = 48;
constexpr int FIELD_HALF = 14;
// Below the column's last visible row, and what Start and Stop need above it.
constexpr int COLUMN_BOTTOM = 535;
constexpr int START_BOTTOM_BELOW_FOCUS_TITLE = 217;

}  // namespace

bool ProgramLayout::tags_fit_one_row(const std::vector<std::pair<std::string, std::string>>& tags) {
    int width = -TAG_GAP;
    for (const auto& [name, marks] : tags) {
        width += TAG_GAP + TAG_BARE + CAPITAL_WIDTH * static_cast<int>(name.size()) +
                 SMALL_WIDTH * static_cast<int>(marks.size());
    }
    return width <= FRAME_RIGHT - FRAME_LEFT - 2 * TAG_GAP;
}

ProgramLayout::ProgramLayout(const SoakDesktop& desktop, Window window)
    : _desktop(desktop), _window(window) {}

Point ProgramLayout::at(int x, int y) const {
    auto [left, top] = _desktop.origin(_window);
    return {left + x, top + y};
}

Point ProgramLayout::slot(std::string_view type) const {
    if (type == "hold") return at(147, 160);
    if (type == "focus_hold") return at(232, 160);
    if (type == "right_click_hold") return at(316, 160);
    return at(63, 160);
}

std::optional<Point> ProgramLayout::slot_enabled(std::string_view type) const {
    if (type == "hold") return at(148, 193);
    if (type == "focus_hold") return at(233, 193);
    if (type == "right_click_hold") return at(317, 193);
    return std::nullopt;
}

int ProgramLayout::_tag_rows() const {
    const Point corner = at(FRAME_LEFT, TAG_ROW_Y);
    const unsigned long frame = _desktop.pixel(corner.x, corner.y);
    int rows = 1;
    while (rows < 8 && _desktop.pixel(corner.x, corner.y + rows * TAG_ROW_STEP) == frame) ++rows;
    return rows;
}

std::vector<ProgramLayout::Span> ProgramLayout::_tag_spans() const {
    std::vector<Span> spans;
    const Point left = at(FRAME_LEFT, TAG_ROW_Y);
    const int rows = _tag_rows();
    for (int row = 0; row < rows; ++row) {
        const int y = left.y + row * TAG_ROW_STEP;
        const auto pixels = _desktop.row(left.x, y, FRAME_RIGHT - FRAME_LEFT);
        bool inside = false;
        int start = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const bool tag = pixels[i] != pixels.front();
            if (!inside && tag) start = left.x + int(i);
            if (inside && !tag) spans.push_back({start, left.x + int(i), y});
            inside = tag;
        }
    }
    return spans;
}

std::vector<Point> ProgramLayout::tag_remove_buttons() const {
    std::vector<Point> buttons;
    for (const Span& span : _tag_spans())
        buttons.push_back({span.right - REMOVE_FROM_RIGHT, span.y});
    return buttons;
}

std::vector<Point> ProgramLayout::tag_names() const {
    std::vector<Point> names;
    for (const Span& span : _tag_spans()) names.push_back({span.left + NAME_FROM_LEFT, span.y});
    return names;
}

std::optional<Point> ProgramLayout::speed_fold() const {
    const auto bar = _speed_title();
    if (!bar) return std::nullopt;
    return at(SPEED_FOLD_X, *bar + TITLE_BAR_HEIGHT / 2);
}

std::optional<Point> ProgramLayout::speed_delay() const {
    const auto bar = _speed_title();
    if (!bar || *bar + SPEED_DELAY_BELOW_TITLE + FIELD_HALF > COLUMN_BOTTOM) return std::nullopt;
    return at(SPEED_DELAY_X, *bar + SPEED_DELAY_BELOW_TITLE);
}

// The left column's last section title in view, under the hotkeys' and the quick actions'.
std::optional<int> ProgramLayout::_speed_title() const {
    const auto bars = _title_bars(LEFT_TITLE_BAR_X);
    if (bars.size() < 3) return std::nullopt;
    return bars.back();
}

Point ProgramLayout::quick_action(int index) const {
    const int lower =
        tag_remove_buttons().empty() ? -EMPTY_FRAME_SHORTER : (_tag_rows() - 1) * TAG_ROW_STEP;
    return at(QUICK_ACTION_X[index], QUICK_ACTIONS_Y + lower);
}

std::vector<int> ProgramLayout::_title_bars(int x) const {
    const Point top = at(x, 0);
    const auto pixels = _desktop.column(top.x, top.y, COLUMN_BOTTOM);
    std::vector<int> bars;
    int run = 0;
    for (int y = 0; y <= COLUMN_BOTTOM; ++y) {
        if (y < COLUMN_BOTTOM && pixels[std::size_t(y)] == TITLE_BAR_COLOUR) {
            ++run;
            continue;
        }
        if (run == TITLE_BAR_HEIGHT) bars.push_back(y - run);
        run = 0;
    }
    return bars;
}

std::optional<int> ProgramLayout::_focus_title() const {
    const auto bars = _title_bars(TITLE_BAR_X);
    for (int bar : bars) {
        if (std::find(bars.begin(), bars.end(), bar + FOCUS_TO_CONTROLS) != bars.end()) return bar;
    }
    return std::nullopt;
}

Point ProgramLayout::_below_focus_title(int x, int down) const {
    return at(x, _focus_title().value_or(FOCUS_BAR_Y) + down);
}

bool ProgramLayout::profiles_in_view() const {
    const auto bars = _title_bars(TITLE_BAR_X);
    return std::find(bars.begin(), bars.end(), PROFILES_BAR_Y) != bars.end();
}

bool ProgramLayout::controls_in_view() const {
    const auto bar = _focus_title();
    return bar && *bar + START_BOTTOM_BELOW_FOCUS_TITLE < COLUMN_BOTTOM;
}

bool ProgramLayout::buttons_in_place() const {
    const Point spot = blank();
    const unsigned long panel = _desktop.pixel(spot.x, spot.y);
    for (Point button : {start(), stop(), save(), remove(), at(305, 276)}) {
        if (_desktop.pixel(button.x, button.y) == panel) return false;
    }
    return true;
}

}  // namespace dravolin::soak
