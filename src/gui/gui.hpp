#pragma once

// The window's public names: the session behind the views, the main window, the theme with its
// style helpers, and the panels.
//
// Naming, as in the rest of the project: snake_case for functions, members and locals
// (`set_target_windows`), a leading underscore for internal members (`_on_profile_save`,
// `_keys`), upper case for constants and theme tables (`COLORS`). Qt's camelCase appears only
// where Qt calls in: overrides such as `sizeHint`, `closeEvent` and `eventFilter`.
#include "gui/app.hpp"
#include "gui/components/components.hpp"
#include "gui/run_status.hpp"
#include "gui/session.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/padding.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"
