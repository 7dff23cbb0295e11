// Prints the title of the window in front, as Windows sees it (UTF-8, one line; nothing when no
// window is in front). Under Wine without a window manager a program that brings its own window
// to the front changes this, not the X focus.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    HWND front = GetForegroundWindow();
    wchar_t title[512] = L"";
    if (front != nullptr) GetWindowTextW(front, title, 512);
    const int size = WideCharToMultiByte(CP_UTF8, 0, title, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, title, -1, text.data(), size, nullptr, nullptr);
    std::printf("%s\n", text.c_str());
    return 0;
}
