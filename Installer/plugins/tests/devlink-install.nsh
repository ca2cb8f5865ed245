# A trial installation on the simulated instrument: the agent goes to the
# device, a package is installed, registry values are written and the fonts
# are brought up to date, with a restart of the instrument in between.
# Desktop files: C:\Setup\Tarvex.dll, C:\Setup\Reflect.cab, C:\Setup\Fonts\*.
plugin "setup_devlink.dll"
call Load
expect "loaded"
page 460 170
control status label "" 10 10 440 20
control bar progress "" 10 40 440 16
control back button "< Back" 250 130 90 26
control next button "Next >" 350 130 90 26

push "Instrument connected."
push-handle bar
push-handle status
push-handle back
call StartWaitForConnection

# The agent first: the device runs it only when it is the one shipped.
push 1
push "\Temp"
push "C:\Setup\Tarvex.dll"
call AddFileToCopyList
push 1
push "Copying the agent failed."
push "Agent copied."
push-handle bar
push-handle status
push-handle back
call StartCopyFilesToDevice
call ShowInstallationScreenAsync

push 0
push "\Hard Disk\Setup\\"
push "C:\Setup\Reflect.cab"
call AddFileToCopyList
push 0
push "Copying the package failed."
push "Package copied."
push-handle bar
push-handle status
push-handle back
call StartCopyFilesToDevice

push "The package was not installed."
push "Package installed."
push "Reflect"
push-handle bar
push-handle status
push-handle back
push "\Hard Disk\Setup\Reflect.cab"
call StartInstallCabToDevice

push "SOFTWARE\ZRV"
call DeviceRegCreateKey
push "uistrings_de.dll"
push "DefaultLanguageDLL"
push "SOFTWARE\ZRV"
call DeviceRegSetValue
call SynchronizeDateTime

push "C:\Setup\Fonts\Arial.ttf"
call AddFileToFontsList
push "C:\Setup\Fonts\Cyr.ttf"
call AddFileToFontsList
push "Waiting for the instrument to come back..."
push "Copying fonts..."
push "Restarting the instrument..."
push "C:\Setup\Tarvex.dll"
push "\Hard Disk\Fonts"
push "unused"
push-handle bar
push-handle status
push-handle back
call CheckFontsForUpdates

call HideInstallationScreen
push "Installation complete."
push-handle status
call SetControlText

call SetActive
wait-text status "Waiting for the instrument to come back..." 30000
shot devlink-restart.png
wait-text status "Installation complete." 60000
shot devlink-install.png
call CanInstallToDevice
expect "1"
push "4000000000"
call CheckFreeSpace
expect "1"
call Unload
expect-empty
