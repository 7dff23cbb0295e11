#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace dravolin::gui {

// Hands work from any thread to the GUI thread of one object, through the object's event queue
// (posted calls run in the order posted), and never waits for that thread. Components that
// outlive the object (the process-wide engine and hotkey manager keep their callbacks) hold the
// poster by shared pointer; once `detach` has run, what they post is dropped.
class GuiPoster {
  public:
    explicit GuiPoster(QObject* target);

    static std::shared_ptr<GuiPoster> make(QObject* target) {
        return std::make_shared<GuiPoster>(target);
    }

    void post(std::function<void()> work) const;
    // On the GUI thread, before the object goes.
    void detach();

  private:
    mutable std::mutex _mutex;
    QObject* _target;
};

}  // namespace dravolin::gui
