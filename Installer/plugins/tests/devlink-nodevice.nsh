# setup_devlink on an installer page with no instrument: the timed wait
# tries three times, says so, hides the bar and shows the Retry button;
# Unload ends it.
plugin "setup_devlink.dll"
call Load
expect "loaded"
page 420 160
control status label "" 10 10 400 20
control bar progress "" 10 40 400 16
control back button "< Back" 10 120 90 26
control retry button "Retry" 110 120 90 26
push "Waiting for the instrument..."
push "No instrument is connected."
push "Instrument connected."
push-handle retry
push-handle bar
push-handle status
push-handle back
call StartWaitForConnectionTimeout
call SetActive
wait-text status "No instrument is connected."
shot devlink-nodevice.png
call CanInstallToDevice
expect "0"
call Unload
expect-empty
