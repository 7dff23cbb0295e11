#pragma once

// The panels of the two columns and their shared building blocks.
#include "gui/components/compact_hotkeys_card.hpp"
#include "gui/components/controls_panel.hpp"
#include "gui/components/delay_chart.hpp"
#include "gui/components/key_config_panel.hpp"
#include "gui/components/key_tag.hpp"
#include "gui/components/key_tag_editor.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/components/profiles_panel.hpp"
#include "gui/components/quick_actions.hpp"
#include "gui/components/right_panel.hpp"
#include "gui/components/section_header.hpp"
#include "gui/components/speed_panel.hpp"
#include "gui/components/target_windows_panel.hpp"
#include "gui/components/titled_column.hpp"
