#pragma once

// The duration of the animations a view starts right now, in seconds. A scope sets it for the code
// inside it (scopes nest); outside every scope it is the default of 0.25 s. Views that animate on
// their own (the switch control's slide, the preferences' pane fade) jump to their end state when
// the current duration is exactly 0. Main thread only.
class KZAnimationContext {
public:
    static constexpr double kDefaultDuration = 0.25;

    static double currentDuration();

    class Scope {
    public:
        explicit Scope(double duration);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        double m_previous;
    };
};
