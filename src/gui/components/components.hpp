#pragma once

// The panels of the two columns and their shared building blocks.
#include "gui/components/section_header.hpp"
#include "gui/components/titled_column.hpp"
