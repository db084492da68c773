// Times a text editor as a user meets it, from outside its process, on a real X display:
//   bench_window [--keys] [--pages] [--shot FILE.ppm] -- PROGRAM ARGS...
// It starts the program (which opens a file named in ARGS) and prints one line:
//   shown MS first-text MS idle MS peak MB [top MS top-max MS middle MS middle-max MS end MS
//   end-max MS] [page-burst MS page-paced MS]
// shown: the first top-level window mapped; first-text: text drawn in the window's middle
// (dark pixels there); idle: the last time the process was busy (a tenth of a CPU or more over
// 25 ms) before one second without;
// peak: its VmHWM. With --keys, the caret is put at the top (Ctrl+Home), in the middle (a
// middle click on the vertical scroll bar jumps there, a click in the text puts the caret) and
// at the end (Ctrl+End), and at each a run of keys typed as a user types them, one every 100 ms
// for 3 s, is timed press by press to the first repaint of the window that is wide enough to be
// a line of text (X DAMAGE): the median and the longest (a pause every few seconds, such as a
// snapshot of unsaved work, shows in the longest; a key that comes during a pause waits for its
// end). With --pages, from
// the top, 100 Page Down sent at once are timed to the last repaint before the program is quiet
// (page-burst), and from the top again Page Down at 25 a second, each to its repaint (page-paced,
// the median of 40).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Nanoseconds of CPU that every thread of the process has used, from /proc.
long long cpuNanos(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) {
        return -1;
    }
    long long sum = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (stat >> ns) {
            sum += ns;
        }
    }
    closedir(dir);
    return sum;
}

long peakMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6)) / 1024;
        }
    }
    return -1;
}

struct Session {
    Display* display = nullptr;
    Window root = 0;
    int damageEvent = 0;
    pid_t pid = 0;
    Window window = 0;
    int width = 0;
    int height = 0;
    Damage damage = 0;

    bool pending(int timeoutMs) {
        if (XPending(display)) {
            return true;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        return poll(&fd, 1, timeoutMs) > 0 && XPending(display);
    }

    // A top-level window of the program, mapped and big enough to be its main window.
    bool isMainWindow(Window w) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, w, &attributes) || attributes.override_redirect ||
            attributes.width < 300 || attributes.height < 200) {
            return false;
        }
        width = attributes.width;
        height = attributes.height;
        return true;
    }

    // The program's biggest mapped top-level window now (a program may replace its first one).
    void findWindow() {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
            return;
        }
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        long biggest = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable || attributes.override_redirect) {
                continue;
            }
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) != Success ||
                !data) {
                continue;
            }
            const long owner = items ? *reinterpret_cast<long*>(data) : 0;
            XFree(data);
            const long area = long(attributes.width) * attributes.height;
            if (owner == pid && area > biggest) {
                biggest = area;
                window = children[i];
                width = attributes.width;
                height = attributes.height;
            }
        }
        XFree(children);
    }

    // Dark pixels on a light ground in the window's middle: text has been drawn there (a window
    // not painted yet reads black).
    bool showsText() {
        const int x = width / 4;
        const int y = height / 4;
        XImage* image = XGetImage(display, window, x, y, width / 4, height / 4, AllPlanes, ZPixmap);
        if (!image) {
            return false;
        }
        int dark = 0;
        int light = 0;
        for (int j = 0; j < image->height; ++j) {
            for (int i = 0; i < image->width; ++i) {
                const unsigned long p = XGetPixel(image, i, j);
                const int luminance =
                    (int((p >> 16) & 255) * 3 + int((p >> 8) & 255) * 6 + int(p & 255)) / 10;
                dark += luminance < 100;
                light += luminance > 200;
            }
        }
        const int all = image->width * image->height;
        XDestroyImage(image);
        return dark > 100 && light > all / 2;
    }

    // The window as a PPM image, to see where the keys went.
    void shoot(const char* path) {
        XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image) {
            return;
        }
        std::FILE* out = std::fopen(path, "wb");
        std::fprintf(out, "P6 %d %d 255\n", width, height);
        for (int j = 0; j < height; ++j) {
            for (int i = 0; i < width; ++i) {
                const unsigned long p = XGetPixel(image, i, j);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, out);
            }
        }
        std::fclose(out);
        XDestroyImage(image);
    }

    void key(KeySym sym, KeySym modifier = 0) {
        if (modifier) {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, 0);
        }
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, 0);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), False, 0);
        if (modifier) {
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, 0);
        }
        XFlush(display);
    }

    void click(int x, int y, unsigned button) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, root, x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
        XFlush(display);
    }

    // Runs until the process has been quiet for quietMs; returns when it was last busy, in ms
    // after start. Busy is a tenth of a CPU or more over a step of 25 ms: a clock's repaint
    // once a second is not work that the user waits for.
    double untilIdle(Clock::time_point start, int quietMs) {
        constexpr int kStepMs = 25;
        constexpr long long kBusyNanos = kStepMs * 1000000LL / 10;
        long long used = cpuNanos(pid);
        double lastBusy = msSince(start);
        while (msSince(start) - lastBusy < quietMs && msSince(start) < 180000) {
            drain();
            usleep(kStepMs * 1000);
            const long long now = cpuNanos(pid);
            if (now < 0) {
                break;
            }
            if (now - used >= kBusyNanos) {
                lastBusy = msSince(start);
            }
            used = now;
        }
        return lastBusy;
    }

    void drain() {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

    // Milliseconds from a key press to the first repaint of a text line: wider than a caret or
    // a status bar field.
    double keyToRepaint() {
        drain();
        XDamageSubtract(display, damage, None, None);
        const auto start = Clock::now();
        key(XK_x);
        while (msSince(start) < 5000) {
            if (!pending(50)) {
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify) {
                continue;
            }
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            const XRectangle& area = notify->area;
            if (area.width >= 200) {
                return msSince(start);
            }
        }
        return -1;
    }

    // The program's window, watched for repaints anew, with the keyboard focus and a click in
    // the middle of its text.
    void focusText() {
        findWindow();
        XDamageDestroy(display, damage);
        damage = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        click(width / 2, height / 2, 1);
    }

    // A burst of Page Down presses, sent at once: milliseconds from the first to the last
    // repaint of a page of text (a wide and tall area, not a caret, a clock or a status field),
    // once a second has passed without one. (A program's own timers may keep it from ever
    // being quiet: its repaints of the page are what the user waits for.)
    double pageBurst(int presses) {
        drain();
        XDamageSubtract(display, damage, None, None);
        const auto start = Clock::now();
        for (int i = 0; i < presses; ++i) {
            key(XK_Page_Down);
        }
        double lastRepaint = 0;
        while (msSince(start) - lastRepaint < 1000 && msSince(start) < 60000) {
            if (!pending(25)) {
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            if (event.type == damageEvent + XDamageNotify && notify->area.width >= 200 &&
                notify->area.height >= 200) {
                lastRepaint = msSince(start);
            }
        }
        return lastRepaint;
    }

    // Page Down pressed at a steady pace (every periodMs): the median from a press to its
    // repaint.
    double pagesPaced(int presses, int periodMs) {
        std::vector<double> times;
        for (int i = 0; i < presses; ++i) {
            drain();
            XDamageSubtract(display, damage, None, None);
            const auto start = Clock::now();
            key(XK_Page_Down);
            double repaint = -1;
            while (repaint < 0 && msSince(start) < 5000) {
                if (!pending(5)) {
                    continue;
                }
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == damageEvent + XDamageNotify &&
                    reinterpret_cast<XDamageNotifyEvent*>(&event)->area.width >= 200) {
                    repaint = msSince(start);
                }
            }
            times.push_back(repaint);
            const double left = periodMs - msSince(start);
            if (left > 0) {
                usleep(static_cast<useconds_t>(left * 1000));
            }
        }
        std::sort(times.begin(), times.end());
        return times.empty() ? -1 : times[times.size() / 2];
    }

    // Keys at a steady pace (one every periodMs, or at once after a late repaint).
    std::vector<double> keyRun(int presses, int periodMs) {
        std::vector<double> times;
        for (int i = 0; i < presses; ++i) {
            const auto start = Clock::now();
            times.push_back(keyToRepaint());
            const double left = periodMs - msSince(start);
            if (left > 0) {
                usleep(static_cast<useconds_t>(left * 1000));
            }
        }
        return times;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The longest; -1 (no repaint) counts as longest of all.
double longest(const std::vector<double>& values) {
    if (values.empty() || std::find(values.begin(), values.end(), -1.0) != values.end()) {
        return -1;
    }
    return *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
    bool keys = false;
    bool pages = false;
    const char* shot = nullptr;
    int first = 1;
    for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
        keys = keys || std::strcmp(argv[first], "--keys") == 0;
        pages = pages || std::strcmp(argv[first], "--pages") == 0;
        if (std::strcmp(argv[first], "--shot") == 0 && first + 1 < argc) {
            shot = argv[++first];
        }
    }
    if (first + 1 >= argc) {
        std::fprintf(
            stderr,
            "usage: bench_window [--keys] [--pages] [--shot FILE.ppm] -- PROGRAM ARGS...\n");
        return 2;
    }
    Session s;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) {
        std::fprintf(stderr, "bench_window: no X display\n");
        return 2;
    }
    int damageError = 0;
    if (!XDamageQueryExtension(s.display, &s.damageEvent, &damageError)) {
        std::fprintf(stderr, "bench_window: the display has no DAMAGE extension\n");
        return 2;
    }
    s.root = DefaultRootWindow(s.display);
    XSelectInput(s.display, s.root, SubstructureNotifyMask);
    XSync(s.display, False);

    const auto start = Clock::now();
    s.pid = fork();
    if (s.pid == 0) {
        execvp(argv[first + 1], argv + first + 1);
        std::_Exit(127);
    }
    double shown = -1;
    while (shown < 0 && msSince(start) < 120000) {
        if (!s.pending(100)) {
            if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
                std::fprintf(stderr, "bench_window: the program ended\n");
                return 1;
            }
            continue;
        }
        XEvent event;
        XNextEvent(s.display, &event);
        if (event.type == MapNotify && event.xmap.event == s.root &&
            s.isMainWindow(event.xmap.window)) {
            shown = msSince(start);
            s.window = event.xmap.window;
        }
    }
    s.damage = XDamageCreate(s.display, s.window, XDamageReportRawRectangles);
    double firstText = -1;
    while (firstText < 0 && msSince(start) < 120000) {
        s.drain();
        if (s.showsText()) {
            firstText = msSince(start);
        } else {
            usleep(5000);
        }
    }
    const double idle = s.untilIdle(start, 1000);
    std::printf("shown %.0f first-text %.0f idle %.0f peak %ld", shown, firstText, idle,
                peakMegabytes(s.pid));
    if (keys) {
        s.focusText();
        s.untilIdle(Clock::now(), 500);
        constexpr int kPresses = 30;
        constexpr int kPeriodMs = 100;
        s.key(XK_Home, XK_Control_L);
        s.untilIdle(Clock::now(), 500);
        const std::vector<double> top = s.keyRun(kPresses, kPeriodMs);
        // (Unsaved work is snapshotted a while after the last key: done before the next run.)
        s.untilIdle(Clock::now(), 3000);
        s.click(s.width - 8, s.height / 2, 2);
        s.untilIdle(Clock::now(), 500);
        s.click(s.width / 2, s.height / 2, 1);
        s.untilIdle(Clock::now(), 500);
        const std::vector<double> middle = s.keyRun(kPresses, kPeriodMs);
        if (shot) {
            s.shoot((std::string(shot) + ".middle.ppm").c_str());
        }
        s.untilIdle(Clock::now(), 3000);
        s.key(XK_End, XK_Control_L);
        s.untilIdle(Clock::now(), 500);
        const std::vector<double> end = s.keyRun(kPresses, kPeriodMs);
        std::printf(" top %.1f top-max %.1f middle %.1f middle-max %.1f end %.1f end-max %.1f",
                    median(top), longest(top), median(middle), longest(middle), median(end),
                    longest(end));
    }
    if (pages) {
        // From the top: a burst of 100 Page Down, then, from the top again, 40 at 25 a second.
        s.focusText();
        s.key(XK_Home, XK_Control_L);
        s.untilIdle(Clock::now(), 500);
        const double burst = s.pageBurst(100);
        s.key(XK_Home, XK_Control_L);
        s.untilIdle(Clock::now(), 500);
        const double paced = s.pagesPaced(40, 40);
        std::printf(" page-burst %.0f page-paced %.1f", burst, paced);
    }
    if (shot) {
        s.shoot(shot);
    }
    std::printf("\n");
    std::fflush(stdout);
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
    XCloseDisplay(s.display);
    return 0;
}
