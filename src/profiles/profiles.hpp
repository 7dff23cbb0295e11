#pragma once

// The profile records and the profile store.
#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"
#include "profiles/profile_name_display.hpp"
#include "profiles/profile_store.hpp"
#include "profiles/profiles_directory.hpp"
