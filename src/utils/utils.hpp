#pragma once

// The profile records and the profile store.
