// The markup object the viewer control creates, and its markup interface.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "converter/com/com_ptr.h"
#include "converter/com/edrawings_api.h"
#include "converter/logic/viewer_control.h"

namespace mirvox {

class TMarkupControlWin32 final : public IMarkupControl {
public:
    explicit TMarkupControlWin32(ComPtr<IEModelMarkupControl> markup)
        : m_markup(std::move(markup)) {}
    void SaveMarkup(const std::string& fileName, bool flag) override;

private:
    ComPtr<IEModelMarkupControl> m_markup;
};

class TMarkupObjectWin32 final : public IMarkupObject {
public:
    explicit TMarkupObjectWin32(ComPtr<IUnknown> object) : m_object(std::move(object)) {}
    std::unique_ptr<IMarkupControl> QueryMarkupControl() override;

private:
    ComPtr<IUnknown> m_object;
};

}  // namespace mirvox
