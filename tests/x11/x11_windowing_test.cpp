/*
 * Runs X11Windowing, alone and inside a WindowFocusManager, against a real X server and a real
 * openbox process. The fixture holds one Xlib connection for the whole suite; through it the tests
 * create windows, set their properties, move focus and pointer, and then compare what X11Windowing
 * reports. Requests that the window manager carries out are followed by polling with wait_for,
 * while requests that the server alone handles are followed by XSync. The first test needs a
 * display without a window manager, and the later ones start openbox and leave it running for each
 * other, so the order of the tests matters.
 */
#include "core/platform/x11/x11_windowing.hpp"

// gtest before Xlib: Xlib's macros (None, Bool...) break gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/focus/window_focus.hpp"

// posix_spawnp is handed the environment explicitly; passing this program's own lets openbox find
// the same DISPLAY.
extern char** environ;

using dravolin::WindowEntry;
using dravolin::X11Windowing;

namespace {

// Polls every 20 ms, so the default of 5 seconds allows about 250 looks at most. The condition
// runs many times on the calling thread, and a slow one can overrun the deadline, which is checked
// only between calls.
bool wait_for(const std::function<bool()>& condition, double seconds = 5.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, so a change that came during the final sleep still counts.
    return condition();
}

// A client of the test's own with windows whose EWMH properties the test sets, and a real
// window manager (openbox) that manages them.
class X11WindowingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    static void TearDownTestSuite() {
        // Openbox is a child process that could outlive the tests if nothing stopped it here.
        stop_window_manager();
        XCloseDisplay(display);
    }

    // Returns at once when the suite's openbox already runs, so a test can call this whatever ran
    // before it. A failed ASSERT leaves only this function: the calling test is marked as failed
    // but goes on with its next line.
    static void start_window_manager() {
        if (window_manager > 0) return;
        // argv takes char* and not const char*, so the name sits in a writable array.
        char program[] = "openbox";
        char* argv[] = {program, nullptr};
        // Looks the program up in PATH. Failure comes back as a positive error number, not as -1,
        // so the check is for 0.
        ASSERT_EQ(posix_spawnp(&window_manager, program, nullptr, nullptr, argv, environ), 0);
        ASSERT_TRUE(wait_for([] { return window_manager_runs(); }, 10.0))
            << "openbox did not announce itself";
        // It announces itself before it manages new windows.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    static void stop_window_manager() {
        if (window_manager <= 0) return;
        kill(window_manager, SIGTERM);
        // Blocks until openbox has exited and reaps it, so no zombie is left behind.
        waitpid(window_manager, nullptr, 0);
        window_manager = 0;
    }
    // Asks for the root property with which an EWMH window manager announces itself. When the
    // property does not exist the server answers with type None, and that alone decides the
    // result; the window named in the property is not looked at.
    static bool window_manager_runs() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, DefaultRootWindow(display), atom("_NET_SUPPORTING_WM_CHECK"), 0,
                           1, False, AnyPropertyType, &type, &format, &count, &after, &data);
        // Xlib allocates the returned buffer and the caller owns it, even though the value is not
        // used here.
        if (data != nullptr) XFree(data);
        return type != None;
    }
    // False makes the server create the atom if no client has used the name yet, so the result
    // serves for writing a property as well as for reading one.
    static Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // A field left null or 0 leaves its property off the window altogether, which is how a test
    // gets a window that names no process. The tests fill this by position, so the order of the
    // fields matters.
    struct WindowProps {
        const char* utf8_title = nullptr;    // _NET_WM_NAME
        const char* latin1_title = nullptr;  // WM_NAME
        long pid = 0;                        // _NET_WM_PID, when not 0
        const char* machine = nullptr;       // WM_CLIENT_MACHINE
    };

    // Sets the properties before mapping the window, so that a window manager finds them when it
    // first looks at it. On return the requests are only sent: the window may not be viewable or
    // listed yet, and callers wait for that themselves.
    Window open_window(const WindowProps& props) {
        Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0);
        if (props.utf8_title) {
            // Format 8 counts bytes, not characters, so strlen fits multi-byte UTF-8 too; the
            // closing zero is not stored.
            XChangeProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(props.utf8_title),
                            static_cast<int>(std::strlen(props.utf8_title)));
        }
        if (props.latin1_title) {
            // The property type STRING means Latin-1, so a byte such as E9 in the title stands for
            // an e with an acute accent.
            XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(props.latin1_title),
                            static_cast<int>(std::strlen(props.latin1_title)));
        }
        if (props.pid != 0) {
            // Xlib reads format 32 data as an array of long, even where a long has 64 bits. That
            // is why pid is declared long and its address can be passed directly, with a count of
            // one element.
            XChangeProperty(display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&props.pid), 1);
        }
        if (props.machine) {
            XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(props.machine),
                            static_cast<int>(std::strlen(props.machine)));
        }
        XMapWindow(display, window);
        XFlush(display);
        // Remembered so that TearDown destroys it.
        windows.push_back(window);
        return window;
    }

    // As a pager asks the window manager to bring a window to the front.
    void activate(Window window) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        // EWMH's source indication: 2 marks the request as coming from a pager, not from an
        // ordinary application.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        // The message goes to the root window with these two masks because the window manager
        // listens there; the window it is about travels inside the event.
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display);
    }

    // The attributes are filled in only when the call succeeds, so that test has to come first.
    // IsViewable also demands that every ancestor is mapped, so a window inside an unmapped frame
    // does not count.
    static bool viewable(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    // Asks for a fresh list on each call, which makes it usable as a condition for wait_for.
    static bool lists(X11Windowing& windowing, Window window) {
        auto all = windowing.visible_windows();
        return std::any_of(all.begin(), all.end(),
                           [&](const WindowEntry& entry) { return entry.first == window; });
    }

    void TearDown() override {
        for (Window window : windows) XDestroyWindow(display, window);
        // Waits until the server has carried out the destruction, so the next test does not start
        // with these windows still there.
        XSync(display, False);
    }

    // gtest builds a new fixture object for each test, so what has to last across tests is static.
    // The list of windows is an ordinary member and starts empty each time.
    static inline Display* display = nullptr;
    // 0 means that no openbox started by this suite is running; both the start and the stop
    // function go by it.
    static inline pid_t window_manager = 0;
    std::vector<Window> windows;
};

// First, while no window manager runs: the X input focus names the window in front, and with
// the focus on PointerRoot the window under the pointer, where the keys then go.
TEST_F(X11WindowingTest, WithoutAWindowManagerTheInputFocusNamesTheWindowInFront) {
    ASSERT_FALSE(window_manager_runs()) << "a window manager already runs on the test display";
    auto opened = X11Windowing::open();
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->follows_window_manager());
    // Taken before the pointer is moved into the focus manager, which leaves opened empty. It is
    // good only as long as the object it refers to lives.
    X11Windowing& windowing = *opened;
    dravolin::WindowFocusManager focus(std::move(opened));
    // Given in lower case while the window is titled GameWin, so the test also covers matching
    // without regard to case.
    focus.set_target_windows("gamewin");
    Window own = open_window({"DRAVOLIN SPAMMER", nullptr, getpid(), nullptr});
    // The number only has to differ from this process's own.
    Window game = open_window({"GameWin", nullptr, getpid() + 1, nullptr});
    // open_window puts each window at 10,10 with a size of 200 by 100. Without a window manager to
    // place them they would overlap; moved to x = 300, this one is clear of the other, which ends
    // at x = 210.
    XMoveWindow(display, game, 300, 10);
    // Giving the input focus to a window that is not viewable is an X error, so both have to be on
    // screen first.
    ASSERT_TRUE(wait_for([&] { return viewable(own) && viewable(game); }));

    XSetInputFocus(display, game, RevertToParent, CurrentTime);
    // Returns once the server has processed the focus change, so the readings below cannot see the
    // old state.
    XSync(display, False);
    EXPECT_TRUE(focus.is_target_window_focused());
    EXPECT_FALSE(focus.is_own_window_focused());
    EXPECT_EQ(windowing.foreground().title, "GameWin");

    XSetInputFocus(display, own, RevertToParent, CurrentTime);
    XSync(display, False);
    EXPECT_FALSE(focus.is_target_window_focused());
    EXPECT_TRUE(focus.is_own_window_focused());
    EXPECT_EQ(windowing.foreground().is_own, true);

    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    // The target is relative to the game window, so the pointer lands at 320,30 on the screen.
    XWarpPointer(display, None, game, 0, 0, 0, 0, 20, 20);
    XSync(display, False);
    EXPECT_EQ(windowing.foreground().title, "GameWin");
    EXPECT_EQ(windowing.pointer_window_is_own(), false);
    XWarpPointer(display, None, own, 0, 0, 0, 0, 20, 20);
    XSync(display, False);
    EXPECT_TRUE(focus.is_own_window_focused());
    EXPECT_EQ(windowing.pointer_window_is_own(), true);
    // Both windows end by x = 500 and y = 110, so the pointer now rests on the bare root window.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 1000, 700);
    XSync(display, False);
    EXPECT_EQ(windowing.foreground().title, "");
    EXPECT_FALSE(focus.is_target_window_focused()) << "no window has the keys";
    // With no window under the pointer the answer is empty, which is different from false for
    // another program's window.
    EXPECT_EQ(windowing.pointer_window_is_own(), std::nullopt);
}

TEST_F(X11WindowingTest, ReadsTitleAndOwnerOfTheActiveWindow) {
    start_window_manager();
    auto windowing = X11Windowing::open();
    ASSERT_NE(windowing, nullptr);
    const std::string host = [] {
        char name[256] = {};
        // The last byte stays zero, so the string is terminated even if the host name is cut
        // short.
        gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    struct Case {
        const char* name;
        WindowProps props;
        std::string title;
        std::optional<bool> own;
    };
    // The first case sets both names and expects the UTF-8 one, not "plain". In the second, the
    // Latin-1 byte E9 has to come back as the UTF-8 pair C3 A9. The third shows that an equal
    // process number means nothing when the machine differs. Literals are split before "code"
    // because a hex escape swallows every hex digit that follows it.
    const Case cases[] = {
        {"this process, UTF-8 name",
         {"Spiel \xe2\x80\x93 \xc3\x9cn\xc3\xaf"
          "code",
          "plain", getpid(), host.c_str()},
         "Spiel \xe2\x80\x93 \xc3\x9cn\xc3\xaf"
         "code",
         true},
        {"another process, Latin-1 name only",
         {nullptr, "Caf\xe9 Game", getpid() + 1, nullptr},
         "Caf\xc3\xa9 Game",
         false},
        {"the same number on another machine",
         {"Remote", nullptr, getpid(), "elsewhere"},
         "Remote",
         false},
        {"no process named", {"Anonymous", nullptr, 0, nullptr}, "Anonymous", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window = open_window(c.props);
        ASSERT_TRUE(wait_for([&] { return lists(*windowing, window); }));
        activate(window);
        // Earlier windows stay open, but the four titles differ, so a match means that this window
        // is in front and the ownership read next is about it.
        ASSERT_TRUE(wait_for([&] { return windowing->foreground_window_title() == c.title; }))
            << "foreground: " << windowing->foreground_window_title();
        EXPECT_EQ(windowing->foreground_is_own(), c.own);
    }
}

TEST_F(X11WindowingTest, MinimisedWindowsAreNotVisibleAndAVanishedOneReadsAsUntitled) {
    start_window_manager();
    auto windowing = X11Windowing::open();
    ASSERT_NE(windowing, nullptr);
    Window kept = open_window({"Kept", nullptr, getpid() + 1, nullptr});
    Window minimised = open_window({"Minimised", nullptr, getpid() + 1, nullptr});
    ASSERT_TRUE(wait_for([&] { return lists(*windowing, kept) && lists(*windowing, minimised); }));
    // Only sends a request to the window manager, hence the polling below.
    XIconifyWindow(display, minimised, DefaultScreen(display));
    XFlush(display);
    EXPECT_TRUE(wait_for([&] { return !lists(*windowing, minimised); }));
    EXPECT_TRUE(lists(*windowing, kept));
    // The window manager settles on a window in front before the test writes its own word.
    activate(kept);
    ASSERT_TRUE(wait_for([&] { return windowing->foreground_window_title() == "Kept"; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // The active window closes between the window manager's word and the title's request.
    Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    // The id now names nothing. The window was never mapped, so the window manager had no reason
    // to manage it.
    XDestroyWindow(display, gone);
    long id = static_cast<long>(gone);
    // Overwrites the window manager's own entry on the root window, so the next reading is led to
    // a window that no longer exists.
    XChangeProperty(display, DefaultRootWindow(display), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(display, False);
    EXPECT_EQ(windowing->foreground_window_title(), "");
    EXPECT_EQ(windowing->foreground_is_own(), std::nullopt);
    // The connection survives the errors.
    Window after = open_window({"After", nullptr, getpid() + 1, nullptr});
    ASSERT_TRUE(wait_for([&] { return lists(*windowing, after); }));
    activate(after);
    EXPECT_TRUE(wait_for([&] { return windowing->foreground_window_title() == "After"; }));
}

// With a window manager the window in front is followed through its notifications: the
// reading the engine takes before every press keeps up with activations and renamings. A click
// lands on the window under the pointer, inside the window manager's frame.
TEST_F(X11WindowingTest, TheReadingFollowsTheWindowManagerAndThePointerItsFrames) {
    start_window_manager();
    auto windowing = X11Windowing::open();
    ASSERT_NE(windowing, nullptr);
    ASSERT_TRUE(windowing->follows_window_manager());
    Window other = open_window({"Alpha", nullptr, getpid() + 1, nullptr});
    Window own = open_window({"Beta", nullptr, getpid(), nullptr});
    Window anonymous = open_window({"Nobody", nullptr, 0, nullptr});
    ASSERT_TRUE(wait_for([&] {
        return lists(*windowing, other) && lists(*windowing, own) && lists(*windowing, anonymous);
    }));

    activate(other);
    EXPECT_TRUE(wait_for([&] { return windowing->foreground().title == "Alpha"; }));
    EXPECT_EQ(windowing->foreground().is_own, false);
    activate(own);
    EXPECT_TRUE(wait_for([&] { return windowing->foreground().title == "Beta"; }));
    EXPECT_EQ(windowing->foreground().is_own, true);
    const char renamed[] = "Beta \xe2\x80\x93 level 2";
    // Only the title changes while the window stays active, so following changes of the active
    // window alone would not be enough here.
    XChangeProperty(display, own, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(renamed),
                    static_cast<int>(std::strlen(renamed)));
    XFlush(display);
    EXPECT_TRUE(wait_for([&] { return windowing->foreground().title == renamed; }));

    struct Case {
        Window window;
        std::optional<bool> own;
    };
    for (const Case& c : {Case{own, true}, Case{other, false}, Case{anonymous, std::nullopt}}) {
        activate(c.window);  // raised, so that the pointer rests on it
        ASSERT_TRUE(wait_for([&] { return viewable(c.window); }));
        // Being viewable does not prove that the window is already on top, so raising it gets a
        // fixed pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The position is relative to the client window, so it falls inside its 200 by 100 area
        // wherever the window manager placed it.
        XWarpPointer(display, None, c.window, 0, 0, 0, 0, 30, 30);
        XSync(display, False);
        EXPECT_TRUE(wait_for([&] { return windowing->pointer_window_is_own() == c.own; }))
            << "window " << c.window;
    }
}

// A window manager that dies leaves _NET_ACTIVE_WINDOW naming the window that was active; the
// keys go where the input focus moves from then on, so that is the window in front. One that
// starts again is followed again.
TEST_F(X11WindowingTest, AWindowManagerThatGoesAwayLeavesTheInputFocusInCharge) {
    start_window_manager();
    auto opened = X11Windowing::open();
    ASSERT_NE(opened, nullptr);
    X11Windowing& windowing = *opened;
    ASSERT_TRUE(windowing.follows_window_manager());
    dravolin::WindowFocusManager focus(std::move(opened));
    focus.set_target_windows("gamewin");
    Window game = open_window({"GameWin", nullptr, getpid() + 1, nullptr});
    Window chat = open_window({"ChatWin", nullptr, getpid() + 1, nullptr});
    ASSERT_TRUE(wait_for([&] { return lists(windowing, game) && lists(windowing, chat); }));
    activate(game);
    ASSERT_TRUE(wait_for([&] { return windowing.foreground().title == "GameWin"; }));

    // SIGKILL leaves openbox no chance to clean up after itself, unlike the SIGTERM in
    // stop_window_manager.
    kill(window_manager, SIGKILL);
    waitpid(window_manager, nullptr, 0);
    // Without this, start_window_manager below would return early and start nothing.
    window_manager = 0;
    EXPECT_TRUE(wait_for([&] { return !windowing.follows_window_manager(); }));
    // The frames vanish with openbox, so the test waits until the window is on screen by itself
    // before giving it the focus.
    ASSERT_TRUE(wait_for([&] { return viewable(chat); }));
    XSetInputFocus(display, chat, RevertToParent, CurrentTime);
    XSync(display, False);
    // The last window activated was GameWin, so an answer taken from the leftover property would
    // show here.
    EXPECT_EQ(windowing.foreground().title, "ChatWin");
    EXPECT_EQ(windowing.foreground_window_title(), "ChatWin");
    EXPECT_FALSE(focus.is_target_window_focused());
    XSetInputFocus(display, game, RevertToParent, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(focus.is_target_window_focused());

    start_window_manager();
    // This is the same object that was opened before the kill; it has to notice the new window
    // manager without being reopened.
    EXPECT_TRUE(wait_for([&] { return windowing.follows_window_manager(); }));
    activate(chat);
    EXPECT_TRUE(wait_for([&] { return windowing.foreground().title == "ChatWin"; }));
    activate(game);
    EXPECT_TRUE(wait_for([&] { return windowing.foreground().title == "GameWin"; }));
}

}  // namespace
