#include "app/exit_signals.hpp"

#include "app/os/exit_requests.hpp"

namespace dravolin::app {

ExitSignals::ExitSignals(QObject* parent)
    : QObject(parent), _requests(install_exit_requests(*this, [this] { emit requested(); })) {}

ExitSignals::~ExitSignals() = default;

void ExitSignals::finished() {
    _requests->finished();
}

}  // namespace dravolin::app
