#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/components/controls_panel.hpp"
#include "gui/components/profiles_panel.hpp"
#include "gui/components/target_windows_panel.hpp"
#include "gui/components/titled_column.hpp"

namespace dravolin::gui {

// The right column, "SETTINGS & CONTROLS": profiles, focus settings and controls, stacked. It
// hands the controller's callbacks to the three panels and passes its calls through.
class RightPanel : public TitledColumn {
    Q_OBJECT

  public:
    // The controller's handlers, each optional, handed on to the panels (the profile ones as
    // the profiles panel's, the focus one as the focus panel's on_change).
    struct Callbacks {
        ProfilesPanel::NameCallback on_profile_select;
        ProfilesPanel::NameCallback on_profile_save;
        ProfilesPanel::Callback on_profile_save_as;
        ProfilesPanel::NameCallback on_profile_delete;
        ProfilesPanel::Callback on_open_profiles_folder;
        TargetWindowsPanel::ChangeCallback on_target_windows_change;
        ControlsPanel::Callback on_start;
        ControlsPanel::Callback on_stop;
    };

    explicit RightPanel(QWidget* parent = nullptr, std::vector<std::string> profiles = {},
                        Callbacks callbacks = {});

    ProfilesPanel* profiles_panel() const { return _profiles_panel; }
    TargetWindowsPanel* target_windows_panel() const { return _target_windows_panel; }
    ControlsPanel* controls_panel() const { return _controls_panel; }
    // The column's controls in reading order, panel after panel.
    std::vector<QWidget*> focus_chain() const;

    void set_profiles(std::vector<std::string> profiles);
    void set_current_profile(const std::string& name);
    std::string get_current_profile() const;
    void set_target_windows(const std::string& windows);
    void set_pause_on_unfocus(bool enabled);
    // (target-windows text, pause flag)
    std::pair<std::string, bool> get_focus_settings() const;
    void set_running(const std::string& note = {});
    void set_stopped();
    void set_paused(const std::string& reason = "window unfocused");
    // The toggle hotkey's display name on the Start and Stop buttons; none: no key shown.
    void set_hotkey_hint(const std::optional<std::string>& key_name);

  private:
    ProfilesPanel* _profiles_panel;
    TargetWindowsPanel* _target_windows_panel;
    ControlsPanel* _controls_panel;
};

}  // namespace dravolin::gui
