// The words in which a message names a step the system refused: the file
// that refused it and why, as the file layer noted it (sys::StepRefusal).
// A command or a save that fails on a refused write says so after its own
// lead-in, since the file that refused is often not the one the person
// knows (a work copy, a journal, a temporary beside the map).
#pragma once
#include <string>

#include "platform/sys/filesteps.h"

// Why the system refused a step, in the person's words (errno).
std::string RefusalReason(int Errno);
// "<file> — <reason>", the file as the program's text, followed by ": "
// and the refusal's detail where it has one; empty when nothing was
// refused (Number 0).
std::string RefusalText(const sys::StepRefusal& Refusal);
