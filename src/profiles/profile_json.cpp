#include "profiles/profile_json.hpp"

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

nlohmann::ordered_json parse_profile_json(std::string_view text) {
    return nlohmann::ordered_json::parse(text);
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
