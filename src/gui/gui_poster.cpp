/*
 * Queues work on the target's event loop. One mutex covers both the null check and the queuing, so
 * nothing is posted once detach returns.
 */
#include "gui/gui_poster.hpp"

#include <utility>

#include <QMetaObject>
#include <QObject>

namespace dravolin::gui {

GuiPoster::GuiPoster(QObject* target) : _target(target) {}

void GuiPoster::post(std::function<void()> work) const {
    std::lock_guard lock(_mutex);
    if (_target == nullptr) return;
    QMetaObject::invokeMethod(_target, std::move(work), Qt::QueuedConnection);
}

void GuiPoster::detach() {
    std::lock_guard lock(_mutex);
    _target = nullptr;
}

}  // namespace dravolin::gui
