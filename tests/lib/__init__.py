"""Tooling shared by the end-to-end tests of the Windows saver (tests/e2e) and of the
Linux program (tests/x11): processes ended by pid (`procs`), X servers (`xserver`),
settings files (`settings`), pictures (`pictures`), a test with its own folder and time
limit (`bounded`), the runner (`runner`) and an X connection (`xlib`).

Importing any of them has no side effect: signal handlers are set where a run starts."""
