#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/windowing.hpp"

namespace dravolin {

// Windowing backend whose desktop the test sets: the foreground title and the window list. Any
// thread may call it; it counts the foreground queries so tests can see whether they happen.
class FakeWindowing : public WindowingBackend {
  public:
    struct Window {
        WindowHandle handle;
        std::string title;
        bool visible = true;
    };

    std::string foreground_window_title() override;
    std::vector<WindowEntry> visible_windows() override;
    std::optional<bool> foreground_is_own() override;
    bool foreground_is_elevated() override;
    // What a watching backend answers from memory: not counted as a foreground query.
    ForegroundReading foreground() override;
    std::optional<bool> pointer_window_is_own() override;

    void set_foreground_title(std::string title);
    void set_windows(std::vector<Window> windows);
    // Nothing (the default) when the owner of the foreground window cannot be told.
    void set_foreground_own(std::optional<bool> own);
    void set_foreground_elevated(bool elevated);
    // Nothing (the default) when the owner of the window under the pointer cannot be told.
    void set_pointer_own(std::optional<bool> own);
    // Direct questions for the foreground title.
    std::size_t foreground_queries() const;

  private:
    mutable std::mutex _mutex;
    std::string _foreground_title;
    std::vector<Window> _windows;
    std::optional<bool> _foreground_own;
    bool _foreground_elevated = false;
    std::optional<bool> _pointer_own;
    std::size_t _foreground_queries = 0;
};

}  // namespace dravolin
