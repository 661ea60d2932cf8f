// The markup object the viewer control creates, and its markup interface.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "converter/com/com_ptr.h"
#include "converter/com/edrawings_api.h"
#include "converter/logic/viewer_control.h"

namespace mirvox {

// Holds its own counted reference to the markup interface, so it stays usable after the
// MarkupObjectWin32 it came from is gone.
class MarkupControlWin32 final : public MarkupControl {
public:
    explicit MarkupControlWin32(ComPtr<IEModelMarkupControl> markup)
        : m_markup(std::move(markup)) {}
    void saveMarkup(const std::string& fileName, bool flag) override;

private:
    ComPtr<IEModelMarkupControl> m_markup;
};

// Keeps the object as plain IUnknown; whether it supports markup is found out only when
// queryMarkupControl asks.
class MarkupObjectWin32 final : public MarkupObject {
public:
    explicit MarkupObjectWin32(ComPtr<IUnknown> object) : m_object(std::move(object)) {}
    std::unique_ptr<MarkupControl> queryMarkupControl() override;

private:
    ComPtr<IUnknown> m_object;
};

}  // namespace mirvox
