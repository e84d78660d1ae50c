// What becomes of a run-time error: the boundary every event handler runs
// inside, default handling of the errors no handler caught, and error
// suppression statement by statement.
#pragma once

#include <new>
#include <string>

#include "runtime_error.h"

namespace velmora::runtime {

// "Run-time error 'N':" and the description, as default handling shows it.
std::wstring unhandledErrorText(const RuntimeError& error);

// Default handling of a run-time error that no handler caught: shows it and
// ends the program.
void handleUnhandledError(const RuntimeError& error);

// Runs an event handler. Every event handler runs inside this boundary, so
// that no exception crosses a window procedure: errors go to default handling.
template <typename Handler>
void runEventHandler(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const RuntimeError& error) {
        handleUnhandledError(error);
    } catch (const std::bad_alloc&) {
        handleUnhandledError(RuntimeError::outOfMemory());
    } catch (const std::exception& error) {
        const std::string what = error.what();
        handleUnhandledError(RuntimeError(kInternalError, L"Internal error: " + std::wstring(what.begin(), what.end())));
    } catch (...) {
        handleUnhandledError(RuntimeError(kInternalError, L"Internal error"));
    }
}

// Runs each statement in turn; a run-time error abandons only the statement
// that raised it, and execution goes on with the next one.
template <typename... Statements>
void resumeNext(Statements&&... statements) {
    const auto attempt = [](auto&& statement) {
        try {
            statement();
        } catch (const RuntimeError&) {
        } catch (const std::bad_alloc&) {
        }
    };
    (attempt(statements), ...);
}

}  // namespace velmora::runtime
