// Owners of the handles the programs and the runtime take: each gives back
// what it holds when it goes, so that every early return and error path
// releases what it took. GDI objects are made and released through the
// declared platform functions, so that tests see every creation and release.
#pragma once

#include <windows.h>

#include <type_traits>
#include <utility>

#include "platform.h"

namespace velmora::runtime {

// For handles that are given back on their own.
struct NoContext {};

// A handle given back by `Close` when the owner goes or is reset; movable,
// not copyable. Some handles are given back together with what they were
// taken from (a window's device context with its window): that is the
// `Context`, kept beside the handle and passed to `Close` first.
template <typename Handle, auto Close, typename Context = NoContext>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle, Context context = {}) : handle_(handle), context_(context) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : context_(other.context_) { handle_ = other.release(); }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            const Context context = other.context_;
            reset(other.release(), context);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }
    // Gives back the handle held, now, and takes `handle` instead.
    void reset(Handle handle = Handle{}, Context context = {}) {
        const Handle old = std::exchange(handle_, handle);
        const Context oldContext = std::exchange(context_, context);
        if (old == Handle{}) return;
        if constexpr (std::is_same_v<Context, NoContext>) {
            Close(old);
        } else {
            Close(oldContext, old);
        }
    }
    // Hands the handle on; this owner no longer gives it back.
    Handle release() { return std::exchange(handle_, Handle{}); }

private:
    Handle handle_{};
    Context context_{};
};

inline void deleteDeviceContext(HDC dc) { gdi32::DeleteDC(dc); }
inline void deleteBitmap(HBITMAP bitmap) { gdi32::DeleteObject(bitmap); }
inline void releaseWindowDC(HWND window, HDC dc) { user32::ReleaseDC(window, dc); }
inline void selectBack(HDC dc, HGDIOBJ previous) { gdi32::SelectObject(dc, previous); }

// A memory device context (CreateCompatibleDC), deleted with DeleteDC.
using MemoryDC = UniqueHandle<HDC, &deleteDeviceContext>;
// A bitmap, deleted with DeleteObject unless handed on.
using OwnedBitmap = UniqueHandle<HBITMAP, &deleteBitmap>;

// The device context of a window (GetDC), or of the whole screen for no
// window, released with ReleaseDC.
class WindowDC : public UniqueHandle<HDC, &releaseWindowDC, HWND> {
public:
    WindowDC() = default;
    explicit WindowDC(HWND window) : UniqueHandle(user32::GetDC(window), window) {}
    static WindowDC screen() { return WindowDC(nullptr); }
};

// An object selected into a device context; the object selected before is
// put back when the owner goes, so that the object can then be deleted.
class SelectedObject : public UniqueHandle<HGDIOBJ, &selectBack, HDC> {
public:
    SelectedObject() = default;
    SelectedObject(HDC dc, HGDIOBJ object) : UniqueHandle(gdi32::SelectObject(dc, object), dc) {}
};

// A memory device context and a DIB section of its own selected into it for
// as long as both live: the object selected before is not kept, and when the
// owner goes the device context is deleted first and the bitmap, by then
// selected nowhere, after it.
class DibSectionDC {
public:
    // A memory device context compatible with `dc` (the screen for none).
    explicit DibSectionDC(HDC dc) : dc_(gdi32::CreateCompatibleDC(dc)) {}
    ~DibSectionDC() {
        dc_.reset();
        section_.reset();
    }
    DibSectionDC(const DibSectionDC&) = delete;
    DibSectionDC& operator=(const DibSectionDC&) = delete;

    HDC get() const { return dc_.get(); }
    explicit operator bool() const { return static_cast<bool>(dc_); }
    // Creates a DIB section as `description` says and selects it. Returns its
    // pixels, or null when it has none (then nothing is selected).
    void* selectNewSection(const BITMAPINFO& description) {
        void* pixels = nullptr;
        section_.reset(gdi32::CreateDIBSection(dc_.get(), &description, DIB_RGB_COLORS, &pixels, nullptr, 0));
        if (!section_ || !pixels) return nullptr;
        gdi32::SelectObject(dc_.get(), section_.get());
        return pixels;
    }

private:
    MemoryDC dc_;
    OwnedBitmap section_;
};

// Runs `action` when the scope it is made in is left, however it is left,
// unless it was dismissed first.
template <typename Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() {
        if (armed_) action_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    // The action will not run.
    void release() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

}  // namespace velmora::runtime
