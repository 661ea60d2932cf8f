// Fakes of the window system and the viewer control for the conversion logic. The fake window
// keeps a queue of messages that its processMessages() dispatches, one round at a time; the fake
// control completes loads and saves by posting its events there, like the real control does from
// the message loop. Both write what they are asked to do into one journal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/logic/native_window.h"
#include "converter/logic/viewer_control.h"
#include "converter/logic/viewer_error.h"

namespace mirvox::test {

using Journal = std::vector<std::string>;

class FakeWindow : public NativeWindow {
public:
    // How the fake control behaves; the tests change it before or during a conversion.
    enum class Outcome { Complete, Fail, Never };
    struct ControlBehaviour {
        Outcome load = Outcome::Complete;
        Outcome save = Outcome::Complete;
        int loadRounds = 1;                // message rounds until the load completes
        int saveRounds = 1;                // and each save
        std::string fileNameProperty;      // fileName after a load; the opened name when empty
        std::string loadEventName;         // name the load event carries; the opened name if empty
        bool raiseOnOpen = false;          // OpenDoc raises ViewerError
        int raiseOnSaveNumber = 0;         // that save (1-based) raises ViewerError
        bool markupObject = true;          // CoCreateInstance returns an object
        bool markupInterface = true;       // the object offers the markup interface
        std::string markupSaveFailure;     // SaveMarkup raises ViewerError with this text
        bool raiseOnMarkupCreate = false;  // CoCreateInstance raises ViewerError
        bool markupModified = false;
        std::function<void(const std::string&)> onMarkupSave;  // sees the file before the save
    };

    Journal journal;
    ControlBehaviour behaviour;
    bool failControlCreation = false;
    std::intptr_t style = 0x00000100;  // WS_EX_WINDOWEDGE
    int round = 0;
    int roundLimit = 3000;  // a wait that never ends fails the test instead of hanging it
    ViewerEvents* handlers = nullptr;

    // Queues `task` to run in the message round `rounds` from now.
    void post(int rounds, std::function<void()> task) {
        m_queue.push_back({round + rounds, std::move(task)});
    }
    // Runs message rounds until the queue is empty.
    void drain() {
        while (!m_queue.empty()) {
            processMessages();
        }
    }

    std::unique_ptr<ViewerControl> createViewerControl() override;

    void show() override { journal.push_back("show"); }
    void hide() override { journal.push_back("hide"); }
    void setCaption(const std::string& text) override { journal.push_back("caption " + text); }
    void setTopMost() override { journal.push_back("topmost"); }
    void setStopButtonVisible(bool visible) override {
        journal.push_back(visible ? "stop shown" : "stop hidden");
    }
    void removeFrame() override { journal.push_back("remove frame"); }
    void fillParent() override { journal.push_back("fill parent"); }
    void setParent(std::intptr_t parentHandle) override {
        journal.push_back("parent " + std::to_string(parentHandle));
    }
    void setPosition(int left, int top) override {
        journal.push_back("position " + std::to_string(left) + " " + std::to_string(top));
    }
    void setBounds(int left, int top, int width, int height) override {
        journal.push_back("bounds " + std::to_string(left) + " " + std::to_string(top) + " " +
                          std::to_string(width) + " " + std::to_string(height));
    }
    std::intptr_t exStyle() override { return style; }
    void setExStyle(std::intptr_t value) override { style = value; }
    void repaint() override {}
    void processMessages() override {
        if (++round > roundLimit) {
            throw std::runtime_error("the conversion never ended");
        }
        std::vector<Task> due;
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->round <= round) {
                due.push_back(std::move(*it));
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& task : due) {
            task.run();
        }
    }
    void messageBox(const std::string& text) override { journal.push_back("message " + text); }

private:
    struct Task {
        int round;
        std::function<void()> run;
    };
    std::vector<Task> m_queue;
};

class FakeMarkupControl : public MarkupControl {
public:
    explicit FakeMarkupControl(FakeWindow& window) : m_window(window) {}
    void saveMarkup(const std::string& fileName, bool flag) override {
        auto& behaviour = m_window.behaviour;
        if (behaviour.onMarkupSave) {
            behaviour.onMarkupSave(fileName);
        }
        m_window.journal.push_back("markup save " + fileName + (flag ? " true" : " false"));
        if (!behaviour.markupSaveFailure.empty()) {
            throw ViewerError(behaviour.markupSaveFailure);
        }
    }

private:
    FakeWindow& m_window;
};

class FakeMarkupObject : public MarkupObject {
public:
    explicit FakeMarkupObject(FakeWindow& window) : m_window(window) {}
    std::unique_ptr<MarkupControl> queryMarkupControl() override {
        if (!m_window.behaviour.markupInterface) {
            return nullptr;
        }
        return std::make_unique<FakeMarkupControl>(m_window);
    }

private:
    FakeWindow& m_window;
};

class FakeViewerControl : public ViewerControl {
public:
    explicit FakeViewerControl(FakeWindow& window) : m_window(window) {}

    void setEnableFeatures(std::int32_t features) override {
        log("features " + std::to_string(features));
    }
    void setSize(int width, int height) override {
        log("control size " + std::to_string(width) + " " + std::to_string(height));
    }
    void fillParent() override { log("control fill"); }
    void bindEvents(ViewerEvents* handlers) override {
        log(handlers ? "bind" : "unbind");
        m_window.handlers = handlers;
    }
    void openDoc(const std::string& fileName, bool isTemp, bool promptToSave, bool readOnly,
                 const std::string& command) override {
        log("open " + fileName + flags(isTemp, promptToSave, readOnly) + " [" + command + "]");
        auto& behaviour = m_window.behaviour;
        if (behaviour.raiseOnOpen) {
            throw ViewerError("open refused", static_cast<std::int32_t>(0x80070005));
        }
        m_fileName = behaviour.fileNameProperty.empty() ? fileName : behaviour.fileNameProperty;
        const std::string eventName =
            behaviour.loadEventName.empty() ? fileName : behaviour.loadEventName;
        complete(
            behaviour.load, behaviour.loadRounds,
            [eventName](ViewerEvents& events) { events.documentLoaded(eventName); },
            [](ViewerEvents& events) { events.documentLoadFailed(); });
    }
    void save(const std::string& saveName, bool saveAs, const std::string& command) override {
        log("save " + saveName + (saveAs ? " saveas" : "") + " [" + command + "]");
        auto& behaviour = m_window.behaviour;
        if (++m_saves == behaviour.raiseOnSaveNumber) {
            throw ViewerError("save refused");
        }
        complete(
            behaviour.save, behaviour.saveRounds,
            [](ViewerEvents& events) { events.documentSaved(); },
            [](ViewerEvents& events) { events.documentSaveFailed(); });
    }
    std::string fileName() override { return m_fileName; }
    void closeActiveDoc(const std::string& command) override { log("close [" + command + "]"); }
    void openMarkupFile(const std::string& fileName) override { log("markup open " + fileName); }
    bool isMarkupModified() override { return m_window.behaviour.markupModified; }
    void print(bool showDialog, const std::string& parameters) override {
        log(std::string("print") + (showDialog ? " dialog" : "") + " [" + parameters + "]");
    }
    std::unique_ptr<MarkupObject> createObject(const std::string& progId) override {
        log("create " + progId);
        if (m_window.behaviour.raiseOnMarkupCreate) {
            throw ViewerError("markup object refused");
        }
        if (!m_window.behaviour.markupObject) {
            return nullptr;
        }
        return std::make_unique<FakeMarkupObject>(m_window);
    }

private:
    void log(const std::string& entry) { m_window.journal.push_back(entry); }
    static std::string flags(bool isTemp, bool promptToSave, bool readOnly) {
        return std::string(isTemp ? " temp" : "") + (promptToSave ? " prompt" : "") +
               (readOnly ? " readonly" : "");
    }
    // Delivers the outcome of a load or save through the handlers bound when it completes.
    void complete(FakeWindow::Outcome outcome, int rounds,
                  std::function<void(ViewerEvents&)> success,
                  std::function<void(ViewerEvents&)> failure) {
        if (outcome == FakeWindow::Outcome::Never) {
            return;
        }
        auto event =
            outcome == FakeWindow::Outcome::Complete ? std::move(success) : std::move(failure);
        m_window.post(rounds, [this, event = std::move(event)] {
            if (m_window.handlers == nullptr) {
                log("event without handlers");
                return;
            }
            event(*m_window.handlers);
        });
    }

    FakeWindow& m_window;
    std::string m_fileName;
    int m_saves = 0;
};

inline std::unique_ptr<ViewerControl> FakeWindow::createViewerControl() {
    journal.push_back("create control");
    if (failControlCreation) {
        throw ViewerError("viewer not installed", static_cast<std::int32_t>(0x80040154));
    }
    return std::make_unique<FakeViewerControl>(*this);
}

}  // namespace mirvox::test
