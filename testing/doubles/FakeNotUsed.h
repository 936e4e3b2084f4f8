#pragma once
// The one way the tree's fakes answer a method their tests never call: E_NOTIMPL, so a call
// that a test did not foresee shows as a failure rather than as a plausible answer.
//
//   class FakeView : public ComObject<FakeView, IView> {
//       CARTAVION_FAKE_NOT_USED(get_Scale(double*))
//   };

#define CARTAVION_FAKE_NOT_USED(signature)                                                         \
    HRESULT signature override {                                                                   \
        return E_NOTIMPL;                                                                          \
    }
