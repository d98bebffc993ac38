// The preview pane: a child of the host's preview window, as large as the
// host, that shows the user's ring field at the pane's own size, 30 frames a
// second, through the saver run (saver/saver_run.h) with the pane's events
// and wait. The rasteriser draws each frame straight into the pane's bitmap
// and only the box the frame changed is copied to the pane. The pane follows
// the host's client size (the field starts afresh at the new size) and draws
// nothing while the host cannot be seen. Where the bitmap cannot be had it
// shows the still picture at its top-left corner, unscaled, and black
// elsewhere. The process ends with the pane: when the host destroys its
// window (and the pane with it) or closes the pane, and within a second of
// the host's window going away in any other way.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/clock_win32.h"
#include "platform/win32/dev_switches.h"
#include "saver/win32/gdi_surface.h"
#include "platform/win32/handles.h"
#include "saver/win32/raster_surface.h"
#include "platform/win32/win_text.h"
#include "platform/win32/window_class.h"
#include "preview/preview_setup.h"
#include "resource_ids.h"
#include "saver/saver_run.h"
#include "startup/win32/app.h"

namespace spirelle {

namespace {

constexpr wchar_t Class_Name[] = L"Spirelle_R";
// A small picture needs no more; the saver's own rate would only cost power.
// The system timer keeps its resolution: a wait may end a tick late, and the
// pacer's grid holds the rate on average.
constexpr int Frames_Per_Second = 30;
// The longest wait between two looks at the host (while nothing is drawn).
constexpr DWORD Host_Watch_Ms = 250;
// While frames are drawn the host is looked at no more often than this: each
// look asks the system about a window of another process.
constexpr std::int64_t Look_Every_Ns = 100'000'000;

// For the end-to-end tests: SPIRELLE_PREVIEW_CAPTURE names a file that gets
// the pane's first paint, drawn by the same routine into a bitmap of the
// pane's client size, as a binary PPM; with SPIRELLE_PREVIEW_CAPTURE_EVERY=N
// it is written again every N frames, each time through a temporary file
// renamed over it, so that a reader always finds a whole picture. Under Wine
// a child window of another process's window reaches neither the screen nor
// a read-back of its own DC.
struct Capture {
    std::wstring path; // empty: no capture
    long long every = 0;
    long long next_frame = 0;
    bool painted = false; // the first paint has been written
};

struct Pane {
    HWND host = nullptr;
    HWND hwnd = nullptr;
    Capture capture;
    win32::Bitmap picture; // the still picture
    int picture_width = 0, picture_height = 0;
    // The field's bitmap and how it reaches the pane; null while there is none.
    std::unique_ptr<win32::Gdi_Target> live;
    Field_Size field;
    // The bitmap could not be had: the still picture for the rest of the pane's life.
    bool still = false;

    bool drawing() const { return live && !still; }
    LRESULT handle(HWND w, UINT msg, WPARAM wp, LPARAM lp);
};

void paint(const Pane& pane, HWND w, HDC dc) {
    RECT r;
    GetClientRect(w, &r);
    if (pane.drawing()) {
        pane.live->repaint(dc);
        // A pane wider or higher than the largest field is black beyond it.
        const RECT right{pane.field.width, 0, r.right, r.bottom};
        const RECT below{0, pane.field.height, r.right, r.bottom};
        const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        if (right.left < right.right) FillRect(dc, &right, black);
        if (below.top < below.bottom) FillRect(dc, &below, black);
        return;
    }
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!pane.picture) return;
    win32::Memory_DC src(CreateCompatibleDC(dc));
    if (!src) return;
    win32::Select_Object keep(src.get(), pane.picture.get());
    // Cut off where the pane ends.
    BitBlt(dc, 0, 0, std::min<int>(pane.picture_width, r.right),
           std::min<int>(pane.picture_height, r.bottom), src.get(), 0, 0, SRCCOPY);
}

void write_capture(const Pane& pane) {
    RECT r;
    GetClientRect(pane.hwnd, &r);
    const int width = r.right, height = r.bottom;
    if (width <= 0 || height <= 0) return;
    win32::Window_DC window(pane.hwnd);
    win32::Memory_DC dc(CreateCompatibleDC(window.get()));
    void* bits = nullptr;
    win32::Bitmap bitmap = win32::field_bitmap(window.get(), width, height, &bits);
    if (!dc || !bitmap || !bits) return;
    {
        win32::Select_Object keep(dc.get(), bitmap.get());
        paint(pane, pane.hwnd, dc.get());
        GdiFlush();
    }
    const std::wstring temporary = pane.capture.path + L".part";
    {
        std::unique_ptr<FILE, int (*)(FILE*)> f(_wfopen(temporary.c_str(), L"wb"), fclose);
        if (!f) return;
        std::fprintf(f.get(), "P6\n%d %d\n255\n", width, height);
        const auto* px = static_cast<const unsigned char*>(bits); // B, G, R, unused
        std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = px + (static_cast<std::size_t>(y) * width + x) * 4;
                row[x * 3] = p[2];
                row[x * 3 + 1] = p[1];
                row[x * 3 + 2] = p[0];
            }
            std::fwrite(row.data(), 1, row.size(), f.get());
        }
    }
    MoveFileExW(temporary.c_str(), pane.capture.path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

LRESULT Pane::handle(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paint(*this, w, dc);
        EndPaint(w, &ps);
        if (!capture.path.empty() && !capture.painted) {
            capture.painted = true;
            write_capture(*this);
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(*this, w, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

Host_Rect host_rect(HWND host) {
    RECT r{};
    GetWindowRect(host, &r); // left all zeros on failure
    return {r.left, r.top, r.right, r.bottom};
}

Host_Look look_at(HWND host) {
    Host_Look look;
    look.alive = IsWindow(host) != FALSE;
    if (!look.alive) return look;
    RECT r{};
    GetClientRect(host, &r);
    look.client = {r.left, r.top, r.right, r.bottom};
    look.shown = IsWindowVisible(host) && !IsIconic(GetAncestor(host, GA_ROOT));
    return look;
}

// Twips per pixel of the screen, from its real resolution.
void screen_twips(float& x, float& y) {
    HDC screen = GetDC(nullptr);
    x = twips_per_pixel(screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96);
    y = twips_per_pixel(screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96);
    if (screen) ReleaseDC(nullptr, screen);
}

// The pane draws by the rasteriser alone, so SPIRELLE_NO_MEMORY=raster leaves
// it the still picture.
std::unique_ptr<win32::Gdi_Target> make_live(HDC dc, Field_Size field, Colour background) {
    if (win32::memory_refused("raster")) return nullptr;
    try {
        return win32::make_raster_target(dc, {0, 0, field.width, field.height}, background);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// What the saver run gets of the pane: its events (the pane's messages, then,
// now and again, a look at the host), and a wait that takes the pane's
// messages as they come and never outlasts the host watch.
class Pane_Events final : public Run_Events {
  public:
    Pane_Events(Pane& pane, Saver_Run& run, Clock& clock, Preview_Size size, Colour background,
                float tx, float ty)
        : pane_(pane), run_(run), clock_(clock), dc_(pane.hwnd), size_(size),
          background_(background), tx_(tx), ty_(ty) {}

    // The field on the pane's first size; the still picture when its bitmap
    // cannot be had.
    void start() {
        start_field();
        InvalidateRect(pane_.hwnd, nullptr, FALSE);
    }

    bool let_events_run() override {
        // A wait that ran out saw no message come (it would have ended for one):
        // asking the system again, a round trip under Wine, finds none. The
        // pane gives no time away while looking, it is waiting soon anyway.
        MSG m;
        while (!std::exchange(quiet_, false) &&
               PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            if (m.message == WM_QUIT) return false;
            DispatchMessageW(&m);
        }
        // The host's process killed: the system took its windows, the pane
        // among them, and no message came.
        if (!IsWindow(pane_.hwnd)) return false;
        const std::int64_t now = clock_.now_ns();
        if (!looked_ || now - last_look_ns_ >= Look_Every_Ns) {
            looked_ = true;
            last_look_ns_ = now;
            const Pane_Step step = follow_host(look_at(pane_.host), size_, tx_, ty_);
            if (step.end) {
                DestroyWindow(pane_.hwnd);
                return false;
            }
            host_step_ = step;
        }
        return true;
    }

    // What the look at the host found, told to the run between its steps: a
    // new size starts the field afresh, a host that cannot be seen pauses it.
    void apply_events() {
        if (const auto step = std::exchange(host_step_, std::nullopt)) {
            if (step->resize) resize(step->size);
            run_.set_paused(step->paused || !pane_.drawing());
        }
        Capture& c = pane_.capture;
        if (c.every > 0 && !c.path.empty() && run_.stats().frames >= c.next_frame) {
            c.next_frame = run_.stats().frames + c.every;
            write_capture(pane_);
        }
    }

    void wait(std::int64_t timeout_ns) override {
        const DWORD ms = timeout_ns < 0 ? Host_Watch_Ms
                                        : std::min<DWORD>(whole_ms_up(timeout_ns), Host_Watch_Ms);
        quiet_ = MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
                 WAIT_TIMEOUT;
    }

    const Preview_Size& size() const { return size_; }

  private:
    void start_field() {
        if (pane_.still) return;
        const auto field = preview_field_size(size_.width_px, size_.height_px);
        if (!field) return; // no area: nothing to draw until the host grows
        auto target = make_live(dc_.get(), *field, background_);
        if (!target) {
            pane_.still = true;
            return;
        }
        if (field_index_)
            run_.restart_field(*field_index_, *target, field->width, field->height);
        else
            field_index_ = run_.add_field(*target, field->width, field->height);
        // The run draws on the new bitmap now; the old one can go.
        pane_.live = std::move(target);
        pane_.field = *field;
    }

    void resize(const Preview_Size& size) {
        size_ = size;
        SetWindowPos(pane_.hwnd, nullptr, 0, 0, size.width_px, size.height_px,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        start_field();
        InvalidateRect(pane_.hwnd, nullptr, FALSE);
    }

    Pane& pane_;
    Saver_Run& run_;
    Clock& clock_;
    win32::Window_DC dc_; // the pane's own DC, which its bitmap's copies go to
    Preview_Size size_;
    Colour background_;
    float tx_, ty_;
    std::optional<std::size_t> field_index_;
    std::optional<Pane_Step> host_step_; // the last look's, not yet told to the run
    bool quiet_ = false;                 // the last wait ran out without a message
    bool looked_ = false;
    std::int64_t last_look_ns_ = 0;
};

// SPIRELLE_FRAME_LOG names a file that gets the run's lines when the pane
// ends, then how it drew (raster, or still for the picture) and its last size,
// for the benchmark.
void write_frame_log(const Run_Stats& stats, const Pane& pane, const Preview_Size& size) {
    win32::write_frame_log_file(frame_log_text(stats) +
                                log_line("way", pane.drawing() ? "raster" : "still") +
                                log_line("pane", {size.width_px, size.height_px}));
}

} // namespace

int run_preview(App& app, HWND host) {
    // Start-up has made sure the host can hold the pane (can_host_child).
    float tx = 15.0f, ty = 15.0f;
    screen_twips(tx, ty);
    const auto size = preview_size(host_rect(host), tx, ty);
    if (!size) return 0; // larger than 16-bit twips: no pane

    Pane pane;
    pane.host = host;
    pane.capture.path = win32::environment_variable(L"SPIRELLE_PREVIEW_CAPTURE");
    pane.capture.every = win32::switch_number(L"SPIRELLE_PREVIEW_CAPTURE_EVERY");
    pane.capture.next_frame = pane.capture.every;
    pane.picture = win32::Bitmap(static_cast<HBITMAP>(LoadImageW(
        app.instance, MAKEINTRESOURCEW(IDB_PREVIEW), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (pane.picture) {
        BITMAP info{};
        GetObjectW(pane.picture.get(), sizeof(info), &info);
        pane.picture_width = info.bmWidth;
        pane.picture_height = info.bmHeight;
    }

    WNDCLASSEXW wc{};
    wc.style = CS_OWNDC; // the field's copies go to the pane's own DC, kept for its life
    wc.hInstance = app.instance;
    wc.lpszClassName = Class_Name;
    const auto pane_class = win32::owner_class<Pane>(wc);
    pane.hwnd =
        CreateWindowExW(0, Class_Name, L"Preview Window", WS_CHILD | WS_VISIBLE, 0, 0,
                        size->width_px, size->height_px, host, nullptr, app.instance, &pane);
    if (!pane.hwnd) return 1;
    if (GetParent(pane.hwnd) != host) { // the host did not take the pane in
        DestroyWindow(pane.hwnd);
        return 0;
    }

    win32::Clock_Win32 clock;
    Saver_Run run(app.settings, clock,
                  {.period = Frame_Period::per_second(Frames_Per_Second),
                   .steady_after_s = win32::switch_number(L"SPIRELLE_STEADY_AFTER")});
    Preview_Size last = *size;
    {
        // The events hold the pane's DC; the field's bitmap goes before the
        // pane's window, when run_preview returns.
        Pane_Events events(pane, run, clock, *size, app.settings.background(), tx, ty);
        events.start();
        // The loop watches the host itself, not through a timer of the pane: when
        // the host's process dies, the system takes the host's windows, the pane
        // among them, without a message here, and the pane's timer goes with them.
        run.advance(clock.now_ns(), events);
        while (events.let_events_run()) {
            events.apply_events();
            const Run_Step step = run.advance(clock.now_ns(), events);
            if (!step.drew) run.wait(step, events);
        }
        run.end(clock.now_ns());
        last = events.size();
    }
    write_frame_log(run.stats(), pane, last);
    if (IsWindow(pane.hwnd)) DestroyWindow(pane.hwnd);
    return 0;
}

} // namespace spirelle
