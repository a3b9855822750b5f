// Resource numbers shared by the resource scripts and the code that loads the resources.
#pragma once

// The program's icon, a group of the padlock in every size.
#define VARDEX_ICON 1
