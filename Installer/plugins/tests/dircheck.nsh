# setup_dircheck as the installer calls it: Load, a folder that does not
# exist yet below the machine's C: folder, and a program that is not running.
plugin "setup_dircheck.dll"
call Load
expect "loaded"
expect-empty
push "C:\Programs\Lumivex\not\there\yet"
call Check
expect "0"
# A drive that is not there: the warning, answered, and its code.
answer-box ok
push "Q:\nowhere"
call Check
expect "3"
push "C:\Programs\NotRunning.exe"
call TerminateProcessWithoutPrompt
expect "0"
expect-empty
