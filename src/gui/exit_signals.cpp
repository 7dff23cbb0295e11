/*
 * Turns exit requests, which arrive through the callback given to install_exit_requests, into the
 * requested signal, and passes finished back.
 */
#include "gui/exit_signals.hpp"

#include "gui/os/exit_requests.hpp"

namespace dravolin::gui {

ExitSignals::ExitSignals(QObject* parent)
    : QObject(parent), _requests(install_exit_requests(*this, [this] { emit requested(); })) {}

ExitSignals::~ExitSignals() = default;

void ExitSignals::finished() {
    _requests->finished();
}

}  // namespace dravolin::gui
