// The steps of a paint, for whoever wants to watch them: the program watches
// nothing, the benchmark times each step.
#pragma once

namespace velmora::x11 {

enum class PaintStep {
    Compose,  // the server composes the windows into the colour buffer
    Fetch,    // a rectangle of it into shared memory
    Convert,  // the gray conversion in shared memory
    Put,      // shared memory onto the overlay window
};

// Told when each step of a paint starts and ends; this base class does
// nothing with it.
class PaintObserver {
public:
    virtual ~PaintObserver() = default;
    virtual void stepStarted(PaintStep) {}
    virtual void stepEnded(PaintStep) {}

    // The observer that does nothing.
    static PaintObserver& none() {
        static PaintObserver nothing;
        return nothing;
    }
};

}  // namespace velmora::x11
