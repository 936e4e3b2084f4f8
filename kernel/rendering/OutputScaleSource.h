#pragma once
// What the area settings need of the configuration that owns them: the output scale (1.0 on
// screen; the ratio of the output resolution to the screen's when printing), by which the
// configured frame width is multiplied.
//
// Threads: called under the owner's serialisation, like the settings themselves.

class IOutputScaleSource {
public:
    virtual double GetOutputScale() const = 0;

protected:
    ~IOutputScaleSource() = default;
};
