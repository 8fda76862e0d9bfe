// Every area of the scripted fake platform, for tests.
#pragma once

#include "platform/fake/fake_console.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_files.h"
#include "platform/fake/fake_instance.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_process.h"
#include "platform/fake/fake_registry.h"
#include "platform/fake/fake_resources.h"
#include "platform/fake/fake_service.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
