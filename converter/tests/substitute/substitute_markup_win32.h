// The markup object of the substitute control. Its vtable is laid out by hand: IUnknown,
// IDispatch, six methods that answer E_NOTIMPL, and the markup save method at index 13, which
// writes "<document>.All Reviews.markup" and refuses to overwrite one that is already there.
#pragma once

#include <windows.h>

#include <oaidl.h>

namespace mirvox::substitute {

// A new markup object with one reference for the caller.
IDispatch* createSubstituteMarkup();

}  // namespace mirvox::substitute
