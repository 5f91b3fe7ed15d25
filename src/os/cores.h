// The processor cores this process may run on, for a worker per core.
#pragma once

// The cores of the process's affinity (`taskset -c 0,1` gives 2), at least 1.
unsigned usableCores();
