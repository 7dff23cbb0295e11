#include "profiles/profile_json.hpp"

#include <set>
#include <vector>

namespace dravolin {

namespace {

using Json = nlohmann::ordered_json;

// Follows the parse only until the top-level "name" member's value: returning false stops it.
class NameFinder final : public nlohmann::json_sax<Json> {
  public:
    std::optional<std::string> name;

    bool null() override { return _scalar(); }
    bool boolean(bool) override { return _scalar(); }
    bool number_integer(number_integer_t) override { return _scalar(); }
    bool number_unsigned(number_unsigned_t) override { return _scalar(); }
    bool number_float(number_float_t, const string_t&) override { return _scalar(); }
    bool binary(binary_t&) override { return _scalar(); }
    bool string(string_t& value) override {
        if (_depth == 1 && _at_name) name = value;
        return _scalar();
    }
    bool start_object(std::size_t) override { return _open(); }
    bool start_array(std::size_t) override { return _depth > 0 && _open(); }
    bool end_object() override { return _close(); }
    bool end_array() override { return _close(); }
    bool key(string_t& key) override {
        _at_name = _depth == 1 && key == "name";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // A top-level scalar is no profile; the name member's value, text or not, ends the search.
    bool _scalar() { return _depth > 1 || (_depth == 1 && !_at_name); }
    bool _open() {
        if (_depth == 1 && _at_name) return false;
        ++_depth;
        return true;
    }
    bool _close() {
        --_depth;
        return _depth > 0;
    }

    int _depth = 0;
    bool _at_name = false;
};

}  // namespace

std::string dump_profile_json(const nlohmann::ordered_json& tree) {
    // nlohmann's pretty printer already writes this layout; ensure_ascii gives the escapes.
    return tree.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::strict);
}

// A member given twice keeps its first value, as the listing reads the first "name": the
// library's own parse keeps the last. The parser reports an object's start at its depth and its
// members' names one level deeper, also inside a value it drops; objects at one depth come one
// after another, so one set of names per depth, emptied at each object's start, is enough.
nlohmann::ordered_json parse_profile_json(std::string_view text) {
    std::vector<std::set<std::string>> names_at_depth;
    const auto first_of_each = [&names_at_depth](int depth, Json::parse_event_t event,
                                                 const Json& parsed) {
        const auto level = static_cast<std::size_t>(depth);
        if (names_at_depth.size() <= level + 1) names_at_depth.resize(level + 2);
        if (event == Json::parse_event_t::object_start) names_at_depth[level + 1].clear();
        if (event != Json::parse_event_t::key) return true;
        return names_at_depth[level].insert(parsed.get<std::string>()).second;
    };
    return Json::parse(text, first_of_each);
}

std::optional<std::string> find_profile_name(std::istream& text) {
    std::string head(NAME_SEARCH_LIMIT, '\0');
    text.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(text.gcount()));
    NameFinder finder;
    Json::sax_parse(head, &finder);  // the handler stops it, also at the cut
    return finder.name;
}

}  // namespace dravolin
