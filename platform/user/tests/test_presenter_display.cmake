# The display test runs under a virtual X server when xvfb-run is installed
# (the plain run skips itself).
find_program(PROJECT_XVFB_RUN xvfb-run)
if(PROJECT_XVFB_RUN)
  add_test(NAME ${target}_xvfb
    COMMAND ${PROJECT_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${target}> --gtest_brief=1)
  set_tests_properties(${target}_xvfb PROPERTIES LABELS "platform_user;xvfb"
    ENVIRONMENT "WIN_SCREEN=320x240x16")
endif()
