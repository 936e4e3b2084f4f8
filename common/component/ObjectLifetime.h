#pragma once
// Counting constructions and destructions per class, for finding leaked objects in diagnostic
// runs. Counting is off by default; SetObjectLifetimeCounting turns it on (a diagnostic host
// or test does so at start-up). Each module that compiles the base library keeps its own
// table. Any thread may call these functions.

// Turns counting on or off; counts made so far stay.
void SetObjectLifetimeCounting(bool on) noexcept;

// Called by a class's constructor (constructed = true) and destructor (false) with its name.
void CountObjectLifetime(const char* className, bool constructed) noexcept;

// For each counted class, in byte-wise order of the names, one line
// "<name>: Konstr: <n> Destr: <m>   MEMORY LEAK !!!" (the mark only when the counts differ),
// written to the log (channel "CVN.KE", level 200) and to the debugger output (standard
// error while a debugger is attached, nowhere otherwise). Does nothing while counting is off.
void ReportObjectLeaks();
