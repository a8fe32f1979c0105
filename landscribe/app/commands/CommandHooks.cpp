/*
 * Gives every caller the same hook table, created on first use.
 */
#include "landscribe/app/commands/CommandHooks.h"

TMainCommandHooks& MainCommandHooks() {
  static TMainCommandHooks hooks;
  return hooks;
}
