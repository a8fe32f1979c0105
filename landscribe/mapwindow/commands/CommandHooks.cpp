/*
 * Holds the single shared set of command hooks, built on first use.
 */
#include "landscribe/mapwindow/commands/CommandHooks.h"

TMainCommandHooks& MainCommandHooks() {
  static TMainCommandHooks hooks;
  return hooks;
}
