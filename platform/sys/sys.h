// The platform's system layer: everything the program needs of the operating
// system apart from windows and drawing.
#pragma once
#include "platform/sys/clock.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/sys/process.h"
