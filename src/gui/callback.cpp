#include "gui/callback.hpp"

#include <string>

#include "core/log.hpp"

namespace dravolin::gui {

void report_callback_failure(std::string_view what) {
    log_line("[GUI] A handler failed: " + std::string(what));
}

}  // namespace dravolin::gui
