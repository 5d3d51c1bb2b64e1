// Driver of the Rohde & Schwarz RTB, RTM and RTA series.
(function () {
    "use strict";

    // A DSO that stops answering "*OPC?" would otherwise keep the request
    // busy for ever; after this long in total the function fails.
    var completionBoundMs = 30000;
    // Pause after an answer without "1", so that a read that fails at once
    // is not repeated without a break.
    var pollPauseMs = 200;
    // The session timeout that every function leaves behind.
    var defaultTimeoutMs = 2000;

    // What the byte array's trimmed() removes.
    var whiteSpace = " \t\n\v\f\r";

    // Removes every byte of characters from both ends of data, in place: a
    // waveform of a few hundred MiB is not copied, which would hold its
    // memory twice until the request ends.
    function stripEnds(data, characters) {
        var start = 0;
        while (start < data.size() && characters.indexOf(data.at(start)) >= 0)
            ++start;
        data.remove(0, start);
        var end = data.size();
        while (end > 0 && characters.indexOf(data.at(end - 1)) >= 0)
            --end;
        data.chop(data.size() - end);
    }

    // Asks "*OPC?" until the DSO answers "1", that is until it has finished
    // what it was told; a read that times out gives an empty answer and is
    // asked again. timeoutMs is the session timeout the caller set: no read
    // waits beyond the bound. When the bound has passed, the timeout is set
    // back and the function ends with an error, so the request fails.
    function waitForCompletion(timeoutMs) {
        var deadline = Date.now() + completionBoundMs;
        var currentTimeoutMs = timeoutMs;
        for (;;) {
            var leftMs = deadline - Date.now();
            if (leftMs <= 0) {
                VISA.changeTimeout(defaultTimeoutMs);
                throw new Error("The DSO did not report completion within " +
                                completionBoundMs / 1000 + " s");
            }
            if (leftMs < currentTimeoutMs) {
                currentTimeoutMs = leftMs;
                VISA.changeTimeout(currentTimeoutMs);
            }
            VISA.write("*OPC?;");
            if (VISA.read().contains("1")) {
                if (currentTimeoutMs !== timeoutMs)
                    VISA.changeTimeout(timeoutMs);
                return;
            }
            VISA.sleep(Math.max(0, Math.min(pollPauseMs, deadline - Date.now())));
        }
    }

    return {
        match_dso: function (manufacturer, model) {
            if (manufacturer.toUpperCase() !== "ROHDE&SCHWARZ")
                return -1;
            var upper = model.toUpperCase();
            return upper.startsWith("RTB") || upper.startsWith("RTM") || upper.startsWith("RTA")
                ? 1000 : -1;
        },

        // The setup file can be read only once the DSO has finished saving it.
        load_setup: function () {
            VISA.changeTimeout(6000);
            VISA.write(":MMEM:CDIR \"/INT/SETTINGS\";");
            VISA.write(":MMEM:STOR:STAT 1,\"VELT_SETUP.SET\";");
            waitForCompletion(6000);
            VISA.write(":MMEM:DATA? \"VELT_SETUP.SET\";");
            var setup = VISA.read();
            VISA.changeTimeout(defaultTimeoutMs);
            VISA.write(":MMEM:DEL \"VELT_SETUP.SET\";");
            return removeBlockHeader(setup);
        },

        // Without the reset first, the pulse width measurement of the loaded
        // setup does not work.
        send_setup: function (setup) {
            VISA.write(":*RST;");
            VISA.write(":*WAI;");
            VISA.write(":STOP;");
            VISA.write(":DISPlay:CLEar:SCReen;");
            VISA.write(":*WAI;");
            VISA.write(":MMEM:CDIR \"/INT/SETTINGS\";");
            var block = setupBlock(":MMEM:DATA \"HALV_LOAD.SET\", ", setup);
            block.append(";");
            VISA.write(block);
            VISA.write(":MMEM:LOAD:STAT 1,\"HALV_LOAD.SET\";");
            // Loading takes the DSO a while; the file is deleted afterwards.
            VISA.sleep(2000);
            VISA.write(":MMEM:DEL \"HALV_LOAD.SET\";");
        },

        get_measure: function (channel) {
            VISA.write(":MEASUREMENT" + channel + ":RESULT?;");
            return measurementFromAnswer(VISA.read());
        },

        // The DSO adds ".PNG" to the file name. The format and colour scheme
        // commands in the middle are for the RTA.
        get_screenshot: function () {
            VISA.changeTimeout(20000);
            VISA.write(":MMEM:CDIR \"/INT\";");
            VISA.write(":HCOP:DEV:LANG PNG;");
            VISA.write(":HCOP:COL:SCH COL;");
            VISA.write(":HCOPy:FORMat PNG;");
            VISA.write(":HCOPy:COLOR:SCHeme INVerted;");
            VISA.write(":MMEM:NAME \"VELT_SCR\";");
            VISA.write(":HCOPy:IMMediate;");
            VISA.write("*WAI;");
            waitForCompletion(20000);
            VISA.write(":MMEM:DATA? \"VELT_SCR.PNG\";");
            var image = VISA.read();
            VISA.changeTimeout(defaultTimeoutMs);
            VISA.write(":MMEM:DEL \"VELT_SCR.PNG\";");
            return removeBlockHeader(image);
        },

        waveform_available: function () {
            return true;
        },

        // The samples as comma-separated text, which the DSO may put in
        // double quotes: the answer without white space and quotes at its
        // ends.
        get_waveform: function (channel) {
            VISA.write("FORM CSV");
            VISA.write("CHAN" + channel + ":DATA?");
            var data = VISA.read();
            stripEnds(data, whiteSpace);
            stripEnds(data, "\"");
            stripEnds(data, whiteSpace);
            return data;
        }
    };
})();
