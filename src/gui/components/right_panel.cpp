/*
 * Stacks three panels in a titled column and links them to the controller. The constructor creates
 * the panels, hands each its share of the callbacks and sets the tab order; from then on a panel
 * calls its handlers directly, without passing through here. In the other direction each setter
 * and getter forwards to one panel, and no copy of a value is kept in this class, so the panels'
 * own state is the one to trust.
 */
#include "gui/components/right_panel.hpp"

#include "gui/support/keyboard_focus.hpp"

namespace dravolin::gui {

// The base is built before the members, so content() can serve as the parent here. `callbacks` is
// taken apart by moving, each handler to one panel, so the body must not use it any more. The
// focus panel starts with no target and with pausing on.
RightPanel::RightPanel(QWidget* parent, std::vector<std::string> profiles, Callbacks callbacks)
    : TitledColumn(QStringLiteral("SETTINGS & CONTROLS"), parent),
      _profiles_panel(
          new ProfilesPanel(content(), std::move(profiles),
                            ProfilesPanel::Callbacks{
                                .on_profile_select = std::move(callbacks.on_profile_select),
                                .on_save = std::move(callbacks.on_profile_save),
                                .on_save_as = std::move(callbacks.on_profile_save_as),
                                .on_delete = std::move(callbacks.on_profile_delete),
                                .on_open_folder = std::move(callbacks.on_open_profiles_folder),
                            })),
      _target_windows_panel(new TargetWindowsPanel(content(), {}, true,
                                                   std::move(callbacks.on_target_windows_change))),
      _controls_panel(new ControlsPanel(content(), std::move(callbacks.on_start),
                                        std::move(callbacks.on_stop))) {
    add_row(_profiles_panel, {5, 5, 5, 10});
    add_row(_target_windows_panel, {5, 5, 5, 5});
    // Below the scrolling rows: Start, Stop and the status stay in view however low the window.
    add_footer(_controls_panel, {5, 5, 5, 10});
    // Comes after the panels are made, since focus_chain() asks all three for their controls.
    chain_tab_order(focus_chain());
}

std::vector<QWidget*> RightPanel::focus_chain() const {
    return joined({_profiles_panel->focus_chain(), _target_windows_panel->focus_chain(),
                   _controls_panel->focus_chain()});
}

void RightPanel::set_profiles(std::vector<std::string> profiles) {
    _profiles_panel->set_profiles(std::move(profiles));
}

void RightPanel::set_current_profile(const std::string& name) {
    _profiles_panel->set_current_profile(name);
}

std::string RightPanel::get_current_profile() const {
    return _profiles_panel->get_current_profile();
}

void RightPanel::set_target_windows(const std::string& windows) {
    _target_windows_panel->set_target_windows(windows);
}

void RightPanel::set_pause_on_unfocus(bool enabled) {
    _target_windows_panel->set_pause_on_unfocus(enabled);
}

std::pair<std::string, bool> RightPanel::get_focus_settings() const {
    return _target_windows_panel->get_settings();
}

void RightPanel::set_running(const std::string& note) {
    _controls_panel->set_running(note);
}

void RightPanel::set_stopped() {
    _controls_panel->set_stopped();
}

void RightPanel::set_paused(const std::string& reason) {
    _controls_panel->set_paused(reason);
}

void RightPanel::set_hotkey_hint(const std::optional<std::string>& key_name) {
    _controls_panel->set_hotkey_hint(key_name);
}

}  // namespace dravolin::gui
