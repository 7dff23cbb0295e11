#pragma once

#include <string>

namespace dravolin::app {

// Whether the process `pid` runs and its token's user is this process's: the check behind a
// lock's holder and both ends of the named pipe. `user` receives the process's user as a SID
// string ("S-1-5-21-..."), or why it could not be read, when given.
bool process_is_this_users(unsigned long pid, std::string* user = nullptr);

}  // namespace dravolin::app
