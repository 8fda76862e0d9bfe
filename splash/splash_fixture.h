// What the splash tests share: a fresh fake world, a launcher file with the
// splash entries, a running child, and reading the call log as a timeline.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_ids.h"
#include "core/launch_state.h"
#include "platform/fake/fake.h"
#include "splash/splash.h"

class SplashFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        reset_launch_state();
    }

    // The image load_image gives for the splash bitmap, and the outer size
    // of the window that shows it.
    void* add_splash_image(int width = 401, int height = 301) {
        void* image = reinterpret_cast<void*>(0x5000);
        fake::resources().images[SPLASH_BITMAP] = image;
        fake::ui().image_sizes[image] = {width, height};
        return image;
    }

    // The splash on, with its settings; an empty `window_text` leaves the
    // entry out.
    void configure_splash(const std::string& timeout, bool timeout_error,
                          const std::string& window_text) {
        fake::set_config(CFG_SPLASH, "true");
        fake::set_config(CFG_SPLASH_TIMEOUT, timeout);
        if (timeout_error) fake::set_config(CFG_SPLASH_TIMEOUT_ERROR, "true");
        if (!window_text.empty()) fake::set_config(CFG_SPLASH_WINDOW_TEXT, window_text);
        add_splash_image();
    }

    // A child as the launch sequence leaves it: started and running.
    void* start_child() {
        fake::Child child;
        child.application = "C:\\jre\\bin\\javaw.exe";
        child.process = fake::new_handle();
        child.thread = fake::new_handle();
        fake::process().children.push_back(child);
        g_state.child_process = child.process;
        return child.process;
    }

    // The child ends, with `status`, just before tick `k`.
    void end_child_at(uint32_t k, void* process, uint32_t status) {
        fake::ui().at_tick(k, [process, status] { end_child(process, status); });
    }
    static void end_child(void* process, uint32_t status) {
        fake::Child* child = fake::child_of(process);
        child->ended = true;
        child->exit_status = status;
    }

    // The tick during which the first record `record` was made (the number
    // of timer messages dispatched before it): 0 before the first tick, -1
    // when there is no such record.
    static int tick_of(const std::string& record) {
        int tick = 0;
        for (const std::string& call : fake::calls()) {
            if (call.rfind("dispatch_message", 0) == 0) ++tick;
            if (call == record) return tick;
        }
        return -1;
    }

    // The records of one operation made during tick `k`.
    static std::vector<std::string> calls_during(uint32_t k, const std::string& op) {
        std::vector<std::string> out;
        uint32_t tick = 0;
        for (const std::string& call : fake::calls()) {
            if (call.rfind("dispatch_message", 0) == 0) ++tick;
            if (tick == k && call.rfind(op, 0) == 0) out.push_back(call);
        }
        return out;
    }

    static std::vector<std::string> message_texts() {
        std::vector<std::string> out;
        for (const fake::MessageBoxCall& box : fake::message_boxes().shown) out.push_back(box.text);
        return out;
    }
};
