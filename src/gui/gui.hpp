#pragma once

// The window's public names: the main window and controller, the theme with its style helpers,
// and the panels.
#include "gui/app.hpp"
#include "gui/callback.hpp"
#include "gui/components/components.hpp"
#include "gui/padding.hpp"
#include "gui/style_sheets.hpp"
#include "gui/theme.hpp"
