// The application manifest of the built program, read back from the exe as the loader reads it:
// resource 1 of type RT_MANIFEST.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Spelled out in its W form because RT_MANIFEST follows the UNICODE setting, while FindResourceW
// takes a wide type in either build.
const LPCWSTR MANIFEST_TYPE = MAKEINTRESOURCEW(24);  // RT_MANIFEST

// The exe's resources, loaded as data only.
class Resources {
  public:
    // With these flags Windows maps the exe without running its code or loading its imports.
    explicit Resources(const wchar_t* exe)
        : _module(LoadLibraryExW(exe, nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Resources() {
        if (_module) FreeLibrary(_module);
    }
    // A copy would free the same module twice.
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    bool loaded() const { return _module != nullptr; }

    // The text of the manifest with this id; "" when there is none.
    std::string manifest(WORD id) const {
        // A failed step leaves a null that the following ones pass along, so one check at the end
        // covers them all.
        HRSRC info = FindResourceW(_module, MAKEINTRESOURCEW(id), MANIFEST_TYPE);
        HGLOBAL data = info ? LoadResource(_module, info) : nullptr;
        const void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes) return {};
        // Resource data has no terminating zero, so the length comes from SizeofResource. The copy
        // stays valid after the module is freed.
        return std::string(static_cast<const char*>(bytes), SizeofResource(_module, info));
    }

    int manifest_count() const {
        int count = 0;
        // A lambda without captures converts to the plain callback pointer, so the counter travels
        // through the LONG_PTR argument. With no manifest the callback isn't called and the result
        // is 0.
        EnumResourceNamesW(
            _module, MANIFEST_TYPE,
            [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR counter) -> BOOL {
                ++*reinterpret_cast<int*>(counter);
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&count));
        return count;
    }

  private:
    HMODULE _module;
};

struct Declaration {
    const char* what;
    const char* pattern;
};

// Braces are escaped because a bare one starts a repeat count in a regex. `PerMonitorV2\b[^<]*`
// accepts a fallback list such as "PerMonitorV2, PerMonitor" but not "PerMonitorV20". Attributes
// must appear in the order written here.
const Declaration DECLARATIONS[] = {
    {"runs with the caller's rights, no UI access",
     R"(<requestedExecutionLevel\s+level="asInvoker"\s+uiAccess="false"\s*/>)"},
    {"Windows 7", R"(<supportedOS\s+Id="\{35138b9a-5d96-4fbd-8e2d-a2440225f93a\}"\s*/>)"},
    {"Windows 8", R"(<supportedOS\s+Id="\{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38\}"\s*/>)"},
    {"Windows 8.1", R"(<supportedOS\s+Id="\{1f676c76-80e1-4239-95bb-83d0f6d0da78\}"\s*/>)"},
    {"Windows 10 and 11", R"(<supportedOS\s+Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"\s*/>)"},
    {"per-monitor v2 DPI awareness",
     R"(<dpiAwareness\s+xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
     R"(\s*PerMonitorV2\b[^<]*</dpiAwareness>)"},
    {"per-monitor DPI awareness before Windows 10 1607",
     R"(<dpiAware\s+xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">)"
     R"(\s*true/pm\s*</dpiAware>)"},
    {"long paths",
     R"(<longPathAware\s+xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
     R"(\s*true\s*</longPathAware>)"},
};

TEST(Manifest, TheExeHasOneManifestDeclaringEachSetting) {
    Resources exe(DRAVOLIN_SPAMMER_EXE);
    // Must stop here on failure: FindResourceW takes a null module to mean the running process, so
    // the checks would read the test's own manifest.
    ASSERT_TRUE(exe.loaded());
    // A second one (a toolchain's default manifest, say) would not be the one the loader reads.
    EXPECT_EQ(exe.manifest_count(), 1);
    const std::string manifest = exe.manifest(1);
    ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1 in the exe";
    // EXPECT rather than ASSERT, so one run reports every missing setting.
    for (const auto& declaration : DECLARATIONS) {
        EXPECT_TRUE(std::regex_search(manifest, std::regex(declaration.pattern)))
            << declaration.what << ": " << declaration.pattern;
    }
}

}  // namespace
