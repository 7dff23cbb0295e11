#include "gui/components/right_panel.hpp"

namespace dravolin::gui {

RightPanel::RightPanel(QWidget* parent, std::vector<std::string> profiles,
                       ProfilesPanel::NameCallback on_profile_select,
                       ProfilesPanel::NameCallback on_profile_save,
                       ProfilesPanel::NameCallback on_profile_delete,
                       FocusTimingPanel::ChangeCallback on_focus_timing_change,
                       ControlsPanel::Callback on_start, ControlsPanel::Callback on_stop)
    : TitledColumn(QStringLiteral("SETTINGS & CONTROLS"), parent) {
    _profiles_panel = add_row({5, 5, 5, 10}, [&](QWidget* row) {
        return new ProfilesPanel(row, std::move(profiles), std::move(on_profile_select),
                                 std::move(on_profile_save), std::move(on_profile_delete));
    });
    _focus_timing_panel = add_row({5, 5, 5, 5}, [&](QWidget* row) {
        return new FocusTimingPanel(row, {}, true, std::move(on_focus_timing_change));
    });
    _controls_panel = add_row({5, 5, 5, 10}, [&](QWidget* row) {
        return new ControlsPanel(row, std::move(on_start), std::move(on_stop));
    });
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
    _focus_timing_panel->set_target_windows(windows);
}

void RightPanel::set_pause_on_unfocus(bool enabled) {
    _focus_timing_panel->set_pause_on_unfocus(enabled);
}

std::pair<std::string, bool> RightPanel::get_focus_settings() const {
    return _focus_timing_panel->get_settings();
}

void RightPanel::set_running() {
    _controls_panel->set_running();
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
