#include "utils/profile_json.hpp"

namespace dravolin {

std::string dump_profile_json(const nlohmann::ordered_json& tree) {
    // nlohmann's pretty printer already writes this layout; ensure_ascii gives the escapes.
    return tree.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::strict);
}

nlohmann::ordered_json parse_profile_json(std::string_view text) {
    return nlohmann::ordered_json::parse(text);
}

}  // namespace dravolin
