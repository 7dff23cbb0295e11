#pragma once

// The profile records and the profile store.
#include "utils/config_manager.hpp"
#include "utils/profile_data.hpp"
#include "utils/profile_json.hpp"
#include "utils/profiles_directory.hpp"
