// libFuzzer target: reading a profile from the text of a file. Any input must either be refused
// with a parse or format error, or give a record that survives writing and reading back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/profile_data.hpp"
#include "profiles/profile_json.hpp"

using dravolin::ProfileData;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check_written_form(const ProfileData& profile) {
    const std::string text = dravolin::dump_profile_json(profile.to_dict());
    for (unsigned char byte : text) require(byte == '\n' || (byte >= 0x20 && byte <= 0x7E));
    require(text.back() == '}');
    // What was read is what the engine takes: nothing of it is left out on the way back.
    std::vector<dravolin::RefusedMember> refused;
    ProfileData again = ProfileData::from_dict(dravolin::parse_profile_json(text), &refused);
    require(refused.empty());
    // An empty key name is written as null and comes back absent; nothing else may change.
    ProfileData expected = profile;
    for (auto* slot : {&expected.hotkeys.toggle, &expected.hotkeys.hold,
                       &expected.hotkeys.focus_hold, &expected.hotkeys.right_click_hold}) {
        if (slot->key_name && slot->key_name->empty()) slot->key_name.reset();
    }
    require(again == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::ordered_json tree;
    try {
        tree = dravolin::parse_profile_json(text);
    } catch (const nlohmann::json::exception&) {  // not JSON, or a number out of range
        return 0;
    }
    ProfileData profile;
    try {
        profile = ProfileData::from_dict(tree);
    } catch (const dravolin::ProfileFormatError&) {
        return 0;
    }
    check_written_form(profile);
    return 0;
}
